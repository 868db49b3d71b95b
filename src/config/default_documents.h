// The data folder tree, the default texts of its documents and the setup run at every start.
#pragma once

#include "config/config_document.h"
#include "platform/file_service.h"
#include "platform/registry_service.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri {

namespace paths {
constexpr std::u16string_view phoneDocument = u"\\KavriModes\\KavriPhone.txt";
constexpr std::u16string_view languageDocument = u"\\KavriLang\\KavriLang.txt";
constexpr std::u16string_view logDocument = u"\\KavriLog.txt";
constexpr std::u16string_view modeDocumentPrefix = u"\\KavriModes\\KavriMode";
constexpr std::u16string_view modeDocumentWildcard = u"\\KavriModes\\KavriMode*.txt";
constexpr std::u16string_view iconFolder = u"\\KavriIcons";
constexpr std::u16string_view dataFolders[] = {u"\\KavriIcons", u"\\KavriModes", u"\\KavriLang",
                                               u"\\KavriCallFilter"};
} // namespace paths

std::u16string modeDocumentPath(std::u16string_view moduleFolder, int32_t mode);

std::u16string phoneDefaultText();
std::u16string modeDefaultText(int32_t mode); // modes 1 to 5
std::u16string_view logDefaultText();
std::u16string_view callListDefaultText();

// Replaces the document's text by the default its path names; a mode document also receives the
// notification entries. Returns 0.
int32_t writeDefaultText(ConfigDocument& document, RegistryService& registry);

// Creates the folders and the missing default documents; 1 on a first start.
int32_t firstRunSetup(std::u16string_view moduleFolder, FileService& files,
                      RegistryService& registry);

} // namespace kavri
