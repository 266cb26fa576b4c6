// A program that chooses its style book before it makes any scene object
// and ends with the book still loaded: the book's objects are freed at exit,
// after everything made later in the process has been torn down. It must
// end cleanly (status 0; under the sanitizers, with no report).
#include <cstdio>

#include "vg_resources.h"
#include "vg_sceneclasses.h"

namespace {

constexpr const char* kBook = R"(object d: TvgBackground
  object a: TvgRectangle
    ResourceName = 'Controlstyle'
    Fill.Color = '#FF000011'
    object b: TvgRectangle
      ResourceName = 'inner'
    end
  end
end
)";

}  // namespace

int main() {
  vgRegisterSceneClasses();
  vgSetDefaultStyleSource(kBook);
  if (!vgLoadDefaultStyle()) {
    std::puts("the style book did not load");
    return 1;
  }
  return 0;
}
