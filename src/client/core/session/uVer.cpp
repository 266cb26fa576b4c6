/*
 * Derives the two skin folder paths from the program folder.
 */
#include "uVer.h"

TVerBase::TVerBase(const std::string& AppPath)
    : SkinPath(AppPath + "skin\\"), SkinXmlPath(AppPath + "skin\\Xml\\") {}
