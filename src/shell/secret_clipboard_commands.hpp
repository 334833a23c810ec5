#pragma once

namespace lumora {

class CommandHandlers;

// copy_secret {text}: puts a secret the page copies (the private key's backup)
// on the desktop's clipboard through a SecretClipboard, which keeps it out of
// clipboard managers and takes it off after a minute unless something else was
// copied since. The page's own clipboard cannot do either: WebKitGTK refuses
// the page a later read of the clipboard, and its copies are offered for
// storing after exit. Added by the program to the subsystems' commands.
void register_secret_clipboard_commands(CommandHandlers& handlers);

}  // namespace lumora
