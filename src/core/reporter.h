#pragma once
// The narrow channel through which the core raises messages. The window shows each as a modal
// box; the CLI prints it to stderr; tests collect it.
#include <string>
#include <utility>
#include <vector>

namespace dz {

class Reporter {
public:
    virtual ~Reporter() = default;
    // text is UTF-8, the same letters the user sees.
    virtual void message(const std::string& text) = 0;
};

// Passes on only the first message of a run: a damaged flight must not raise thousands of boxes.
class FirstOnlyReporter final : public Reporter {
public:
    explicit FirstOnlyReporter(Reporter& target) : target_(target) {}
    void message(const std::string& text) override
    {
        if (!sent_) {
            sent_ = true;
            target_.message(text);
        }
    }
    bool sent() const { return sent_; }

private:
    Reporter& target_;
    bool sent_ = false;
};

class CollectingReporter final : public Reporter {
public:
    void message(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

class SilentReporter final : public Reporter {
public:
    void message(const std::string&) override {}
};

} // namespace dz

namespace dz {

// Passes every message, except that of messages beginning with prefix only the first of a run
// gets through (a damaged flight has a bad digit in every line).
class OnceForPrefixReporter final : public Reporter {
public:
    OnceForPrefixReporter(Reporter& target, std::string prefix)
        : target_(target), prefix_(std::move(prefix)) {}
    void message(const std::string& text) override
    {
        if (text.compare(0, prefix_.size(), prefix_) == 0) {
            if (sent_) return;
            sent_ = true;
        }
        target_.message(text);
    }

private:
    Reporter& target_;
    std::string prefix_;
    bool sent_ = false;
};

} // namespace dz
