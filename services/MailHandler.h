// Sends the rating prompt's review mail one second after it is asked for, without holding up
// a frame; a mail that cannot be sent is dropped with a warning.
#pragma once

#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

class MailHandler : public engine::Component {
 public:
  static inline engine::Ref<MailHandler> mee;

  // Returns at once; the mail goes out a second later.
  void SendMail(std::string bodymsg);
  void SendMyMail();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;

 private:
  std::deque<std::string> waiting_;  // bodies whose second has not passed yet, oldest first
};
