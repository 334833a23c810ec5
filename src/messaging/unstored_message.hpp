#pragma once

#include "app/frame_handlers.hpp"
#include "common/error.hpp"

namespace lumora {

class App;
class AppState;

// The road of an incoming message that storage could not write (a full disk, a
// failing database). Such a message is not taken as delivered: the handler ends
// with UnstoredMessage, a FrameNotKept, so the connection closes before it
// confirms the frame, and the service hands it over again with each new
// connection until it can be stored. The user is told once, in a native alert
// that says what to do; the next message that is stored ends the spell, so that
// a later failure is told again. A sticker is the exception: the service never
// sends one twice, so one that cannot be stored is lost, as it is offline.
class UnstoredMessage : public FrameNotKept {
  public:
    UnstoredMessage(const std::string& text, bool disk_full)
        : FrameNotKept(text), disk_full_(disk_full) {}
    bool disk_full() const { return disk_full_; }

  private:
    bool disk_full_;
};

// Logs the storage failure and throws it as an UnstoredMessage.
[[noreturn]] void refuse_unstored_message(const Error& storage_failure);

// The alert for the refused message, unless the user was already told.
void tell_of_unstored_message(App& app, const UnstoredMessage& refusal);

// A message was stored: a later failure is told again.
void note_message_stored(AppState& state);

}  // namespace lumora
