#pragma once

#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>

#include <mutex>
#include <string>
#include <vector>

namespace nuv::import::detail {

// While alive, diverts Open CASCADE's default messenger (which prints readers' chatter on
// standard output) into a list, so that failures can be reported in the load result instead.
// It also serialises loads through Open CASCADE: its exchange readers share process-wide state
// (static parameters, the default messenger).
class MessageCapture {
 public:
  MessageCapture() : lock_(Mutex()), collector_(new Collector) {
    const Handle(Message_Messenger)& m = Message::DefaultMessenger();
    saved_ = m->Printers();
    m->ChangePrinters().Clear();
    m->AddPrinter(collector_);
  }
  ~MessageCapture() {
    const Handle(Message_Messenger)& m = Message::DefaultMessenger();
    m->ChangePrinters() = saved_;
  }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  // Up to `max` failure messages joined by "; ".
  std::string Failures(std::size_t max = 3) const { return collector_->Failures(max); }

 private:
  class Collector : public Message_Printer {
   public:
    std::string Failures(std::size_t max) const {
      std::lock_guard lock(mutex_);
      std::string out;
      for (std::size_t i = 0; i < failures_.size() && i < max; ++i) {
        if (!out.empty()) out += "; ";
        out += failures_[i];
      }
      return out;
    }

   protected:
    void send(const TCollection_AsciiString& text, const Message_Gravity gravity) const override {
      if (gravity < Message_Fail) return;
      std::lock_guard lock(mutex_);
      if (failures_.size() < 16) {
        // Readers frame their failures in asterisks and break them over lines.
        std::string s = text.ToCString();
        for (char& c : s) {
          if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        }
        const auto isFrame = [](char c) { return c == ' ' || c == '*'; };
        while (!s.empty() && isFrame(s.back())) s.pop_back();
        std::size_t lead = 0;
        while (lead < s.size() && isFrame(s[lead])) ++lead;
        s.erase(0, lead);
        if (!s.empty()) failures_.push_back(std::move(s));
      }
    }

   private:
    mutable std::mutex mutex_;
    mutable std::vector<std::string> failures_;
  };

  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }

  std::unique_lock<std::mutex> lock_;
  Handle(Collector) collector_;
  Message_SequenceOfPrinters saved_;
};

}  // namespace nuv::import::detail
