#pragma once

#include <string>

namespace lumora {

// Where the web view keeps its storage and its cache: under the folders named by
// the application's identifier ($XDG_DATA_HOME/<identifier>/webkit and
// $XDG_CACHE_HOME/<identifier>/webkit), beside the program's own data, so that
// removing the data folder removes them too. WebKit's default folders are named
// after the program's file name instead; one found there while the new one is
// missing is moved once (a move across file systems fails and is logged, and
// WebKit then starts empty in the new place).
struct WebDataFolders {
    std::string data;
    std::string cache;
};

WebDataFolders web_data_folders(const std::string& identifier);

}  // namespace lumora
