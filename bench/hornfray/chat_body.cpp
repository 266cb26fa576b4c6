// The body of a chat panel's page, for the chat benchmark. A file of its own:
// the panel's header and the scene's visual objects name their alignments
// alike and cannot meet in one file.
#include <functional>

#include "vg_vclweb.h"

void ChatBodyHtml(TvgVclWeb& Panel, std::function<void(Utf8String)> Done) { Panel.Obj()->BodyHtml(std::move(Done)); }
