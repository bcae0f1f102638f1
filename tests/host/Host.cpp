// ISolverHost of the stand-in host.
#include <algorithm>
#include <cstring>

#include "StandInHost.h"

namespace standin {

namespace {

constexpr size_t kDirectoryLimit = 999;  // under 1000 characters, as the host promises

const char* SeverityName(int32_t severity) {
    switch (severity) {
        case kelvo::kSeverityWarning: return "warning";
        case kelvo::kSeverityError: return "error";
        case kelvo::kSeverityInfo: return "info";
        default: return "severity?";
    }
}

}  // namespace

int32_t Host::Message(int32_t severity, const char* text) {
    // A null text is stored as an empty string, so later searches need no null check.
    messages.push_back({severity, text ? text : ""});
    if (echo) {
        // Only the echoed copy loses its trailing newlines; the recorded message keeps them for
        // exact comparison.
        std::string shown = messages.back().text;
        while (!shown.empty() && shown.back() == '\n') shown.pop_back();
        std::fprintf(echo, "[%s] %s\n", SeverityName(severity), shown.c_str());
        std::fflush(echo);
    }
    return messageAnswer;
}

int32_t Host::GetEnvironmentValue(const char* name, char* buffer, int32_t capacity) {
    // Without room even for a terminator the buffer is left untouched.
    if (capacity <= 0) return 0;
    // Fills the whole buffer with no terminator, so a caller that relies on one reads past the
    // end.
    if (writeUnterminated) {
        std::memset(buffer, 'x', static_cast<size_t>(capacity));
        return 0;
    }
    const std::string value =
        name && std::strcmp(name, "KELVOPROJECT") == 0 ? projectValue : std::string();
    // One place is kept for the terminator: capacity 4 and the value abcdef give abc.
    const size_t length = std::min(value.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return 0;
}

int32_t Host::GetOutputDirectory(char* buffer, int32_t* length) {
    const size_t size = std::min(outputDirectory.size(), kDirectoryLimit);
    std::memcpy(buffer, outputDirectory.data(), size);
    buffer[size] = '\0';
    // The directory is written to the buffer even when the length says there is none. Any negative
    // outputLength is reported as -1.
    const bool none = reportNegativeLength || outputLength < 0;
    *length = none ? -1 : static_cast<int32_t>(size);
    return 0;
}

int32_t Host::GetOutputDirectoryW(char16_t* buffer, int32_t* length) {
    const size_t size = std::min(outputDirectory.size(), kDirectoryLimit);
    // Bytes are widened one by one, not decoded. Going through unsigned char stops sign extension:
    // 0xE9 becomes 0x00E9, not 0xFFE9.
    for (size_t k = 0; k < size; ++k)
        buffer[k] = static_cast<char16_t>(static_cast<unsigned char>(outputDirectory[k]));
    buffer[size] = u'\0';
    const bool none = reportNegativeLength || outputLength < 0;
    *length = none ? -1 : static_cast<int32_t>(size);
    return 0;
}

std::vector<std::string> Host::TextsAt(int32_t severity) const {
    std::vector<std::string> texts;
    for (const auto& message : messages)
        if (message.severity == severity) texts.push_back(message.text);
    return texts;
}

// Matches a substring in messages of any severity.
bool Host::Received(const std::string& text) const {
    return std::any_of(messages.begin(), messages.end(), [&](const standin::Message& message) {
        return message.text.find(text) != std::string::npos;
    });
}

}  // namespace standin
