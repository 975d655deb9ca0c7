#include "app-font.h"

#include <fontconfig/fontconfig.h>

#include <string>

namespace kx7::gui {

namespace {

// The font the configuration picks for the family, as any other program on
// the system would get it; null if it has none.
FcPattern *configured_match() {
  if (FcInit() == FcFalse) return nullptr;
  FcPattern *pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(APP_FONT_FAMILY));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

std::string match_family() {
  FcPattern *match = configured_match();
  if (match == nullptr) return APP_FONT_FAMILY;
  std::string family = APP_FONT_FAMILY;
  FcChar8 *name = nullptr, *foundry = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
    family = reinterpret_cast<const char *>(name);
    if (FcPatternGetString(match, FC_FOUNDRY, 0, &foundry) == FcResultMatch)
      family += " [" + std::string(reinterpret_cast<const char *>(foundry)) + "]";
  }
  FcPatternDestroy(match);
  return family;
}

}  // namespace

const QString &app_font_family() {
  static const QString family = QString::fromStdString(match_family());
  return family;
}

}  // namespace kx7::gui
