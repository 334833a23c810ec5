/*
 * Prepares the application icon for the windows and the tray. The SVG is found among the embedded
 * assets and decompressed, the badge variant is made by inserting markup into its text, and
 * TrayIconFolder keeps both as files for as long as it lives. The window icon takes a separate
 * path from ready-made pixels and needs none of the SVG steps.
 */
#include "shell/app_icons.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>

#include "app/glib_handles.hpp"
#include "common/error.hpp"
#include "common/log.hpp"
#include "config/brotli.hpp"
#include "shell/window_icon_pixels.hpp"

namespace lumora {

std::string bear_icon_svg(std::span<const EmbeddedAsset> assets) {
    for (const auto& asset : assets) {
        // The part between prefix and suffix is free, so /assets/bear_icon-abc.svg matches; the
        // first match is taken.
        if (asset.key.starts_with("/assets/bear_icon-") && asset.key.ends_with(".svg")) {
            return brotli_decompress(asset.compressed);
        }
    }
    throw Error("the application icon is not embedded");
}

std::string badge_icon_svg(const std::string& bear_svg) {
    static constexpr std::string_view envelope =
        R"(<g><rect x="56" y="66" width="40" height="28" rx="3" fill="#E53935" stroke="#FFFFFF" stroke-width="2"/>)"
        R"(<path d="M 58 69 L 76 82 L 94 69" fill="none" stroke="#FFFFFF" stroke-width="3" stroke-linejoin="round"/></g>)";
    // The last closing tag is the root's, so the envelope becomes its last child and is painted
    // over the rest of the drawing. Its coordinates (x 56 to 96, y 66 to 94) count in the
    // drawing's own units.
    auto end = bear_svg.rfind("</svg>");
    if (end == std::string::npos) {
        throw Error("the application icon is no SVG drawing");
    }
    return bear_svg.substr(0, end) + std::string(envelope) + bear_svg.substr(end);
}

void set_default_window_icon() {
    const WindowIconPixels icon = window_icon_pixels();
    // The table is static: the bytes object borrows it.
    GBytesPtr bytes(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
    // Eight bits for each of four channels make 4 bytes a pixel, so a row of 32 pixels is 128
    // bytes long.
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                           icon.size, icon.size, icon.size * 4));
    gtk_window_set_default_icon(pixbuf.get());
}

TrayIconFolder::TrayIconFolder(const std::string& bear_svg) {
    GError* error = nullptr;
    GCharPtr folder(g_dir_make_tmp("lumora-tray-XXXXXX", &error));
    if (!folder) {
        GErrorPtr owned(error);
        throw Error(owned->message);
    }
    path_ = folder.get();
    for (const auto& [name, svg] :
         {std::pair{plain_icon, bear_svg}, std::pair{badge_icon, badge_icon_svg(bear_svg)}}) {
        std::ofstream file(std::filesystem::path(path_) / (std::string(name) + ".svg"),
                           std::ios::binary);
        file << svg;
        // Flushed by hand because the destructor of an ofstream reports no write error.
        if (!file.flush()) {
            throw Error("cannot write the tray icons to " + path_);
        }
    }
}

TrayIconFolder::~TrayIconFolder() {
    // With the error_code overload a failed removal is ignored; an exception leaving a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace lumora
