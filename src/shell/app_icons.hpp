#pragma once

#include <span>
#include <string>

#include "config/embedded_asset.hpp"

namespace lumora {

// The application icon (the bear) from the embedded UI assets; throws
// lumora::Error when the build embedded none.
std::string bear_icon_svg(std::span<const EmbeddedAsset> assets);

// The same drawing with a red envelope in its lower-right corner: unread messages.
std::string badge_icon_svg(const std::string& bear_svg);

// Every window that sets no icon of its own shows the bear at 32 × 32, as drawn
// when the program was built.
void set_default_window_icon();

// A private folder holding the tray's two icons as files, since the indicator
// library takes icon names within a theme folder, not image data. Removed with
// the object.
class TrayIconFolder {
  public:
    static constexpr const char* plain_icon = "lumora-tray";
    static constexpr const char* badge_icon = "lumora-tray-badge";

    explicit TrayIconFolder(const std::string& bear_svg);
    TrayIconFolder(const TrayIconFolder&) = delete;
    TrayIconFolder& operator=(const TrayIconFolder&) = delete;
    ~TrayIconFolder();

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace lumora
