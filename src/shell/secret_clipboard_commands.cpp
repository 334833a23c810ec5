#include "shell/secret_clipboard_commands.hpp"

#include <memory>

#include "app/command_handlers.hpp"
#include "common/error.hpp"
#include "shell/secret_clipboard.hpp"

namespace lumora {
namespace {

// Far above any key or code the page copies; bounds what the page can pin in memory.
constexpr std::size_t longest_secret = 16 * 1024;

}  // namespace

void register_secret_clipboard_commands(CommandHandlers& handlers) {
    auto clipboard = std::make_shared<SecretClipboard>();
    handlers.add_sync("copy_secret",
                      [clipboard](const std::shared_ptr<App>&, const CommandArgs& args) {
                          auto text = args.text("text");
                          if (text.size() > longest_secret)
                              throw Error("text too long");
                          // The page's synchronous commands run on the GTK main loop, where the
                          // clipboard lives.
                          clipboard->copy(std::move(text));
                          return nlohmann::ordered_json(nullptr);
                      });
}

}  // namespace lumora
