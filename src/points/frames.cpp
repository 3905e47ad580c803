#include "points/frames.h"

#include <algorithm>

#include "core/limits.h"

namespace dz {

std::uint8_t XorCheck(std::string_view bytes)
{
    std::uint8_t x = 0;
    for (char c : bytes) x ^= std::uint8_t(c);
    return x;
}

std::string_view FrameInBuffer(std::string_view buffer, std::string_view signature)
{
    if (buffer.substr(0, signature.size()) == signature) return buffer;
    const std::size_t at = buffer.find(signature);
    return at == std::string_view::npos ? buffer : buffer.substr(at);
}

std::string FrameOf(std::string_view header, std::string_view packet)
{
    std::string frame;
    frame.reserve(header.size() + packet.size() + kFrameEnd.size());
    frame.append(header).append(packet).append(kFrameEnd);
    return frame;
}

AnswerVerdict JudgeAnswer(std::string_view answer, std::size_t minAckLength)
{
    if (answer.size() >= minAckLength && answer.substr(0, kAcknowledgement.size()) == kAcknowledgement)
        return AnswerVerdict::Acknowledged;
    if (answer.size() < 4) return AnswerVerdict::NoAnswer;
    return AnswerVerdict::NotAcknowledged;
}

bool PointReceptionBound::Take(std::string& frame, std::string_view block, std::size_t keep)
{
    if (stopped_) return false;
    if (block.size() > kMaxPointReceptionBytes - taken_) {
        taken_ = kMaxPointReceptionBytes;
        stopped_ = true;
        return false;
    }
    taken_ += block.size();
    if (frame.size() < keep) frame.append(block.substr(0, std::min(block.size(), keep - frame.size())));
    return true;
}

std::string PointReceptionFullMessage()
{
    return "Empfangspuffer voll: der Empfang wurde nach " + std::to_string(kMaxPointReceptionBytes) +
           " Zeichen beendet, die bis dahin empfangenen Punkte bleiben in der Liste.";
}

std::string HexPairs(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[std::uint8_t(c) >> 4];
        out += digits[std::uint8_t(c) & 15];
    }
    return out;
}

std::optional<std::string> ParseHexPairs(std::string_view text)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (high >= 0) return std::nullopt; // a blank inside a pair
            continue;
        }
        const int v = value(c);
        if (v < 0) return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out += char(high * 16 + v);
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return out;
}

} // namespace dz
