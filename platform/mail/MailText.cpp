// The body travels as base64 of UTF-8 text: any length of line and any first character pass
// every server unchanged. A subject outside ASCII travels as RFC 2047 encoded words.
#include "platform/mail/MailText.h"

#include <ctime>
#include <random>
#include <string_view>

namespace platform {
namespace {

// Builds the complete text of a mail from a MailMessage. buildMailText first checks the addresses,
// the subject and the lengths, and only then formats anything, because helpers such as messageId
// rely on those checks. The body goes through withCrlf and then base64, and is cut into lines
// after the headers. An ASCII subject is written as it is, and any other goes through
// encodedSubject.
constexpr std::size_t kMaxSubjectBytes = 900;
constexpr std::size_t kMaxBodyBytes = 256 * 1024;

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t chunk = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      chunk = (chunk << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    // n source bytes give n + 1 digits, and '=' fills the rest. "Hi" makes the chunk 0x486900,
    // whose first three groups are 18, 6 and 36, so the result is "SGk=".
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? kDigits[(chunk >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

bool isAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Encoded words of at most 45 source bytes, never cutting a UTF-8 sequence, folded onto lines.
std::string encodedSubject(std::string_view subject) {
  std::string out;
  std::size_t i = 0;
  while (i < subject.size()) {
    // 45 bytes become 60 base64 digits; with the 12 characters around them a word is 72 long,
    // within the 75 that RFC 2047 allows.
    std::size_t end = std::min(subject.size(), i + 45);
    while (end < subject.size() && end > i &&
           (static_cast<unsigned char>(subject[end]) & 0xC0) == 0x80) {
      --end;
    }
    // The line break and space fold the header. Readers drop white space between neighbouring
    // encoded words, so no space appears in the subject.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(subject.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

// Makes every kind of line end CRLF without doubling those that already are: "a\rb\r\nc\n" becomes
// "a\r\nb\r\nc\r\n".
std::string withCrlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string dateHeader(std::chrono::system_clock::time_point now) {
  // Mail dates need English names whatever the locale, so they come from these tables and not from
  // strftime.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday],
                utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

// Two random 32-bit values give 16 hex digits, followed by the sender's "@host". The address must
// contain '@', or substr throws; buildMailText has checked that before calling.
std::string messageId(const std::string& from) {
  std::random_device random;
  char id[40];
  std::snprintf(id, sizeof id, "%08x%08x", random(), random());
  return "<" + std::string(id) + from.substr(from.find('@')) + ">";
}

}  // namespace

bool isPlainMailAddress(const std::string& address) {
  // Spaces, line breaks, '<', '>', ',' and quotation marks are left out, so an accepted address
  // cannot end its header line or add a second recipient.
  static constexpr std::string_view kLocalExtra = ".!#$%&'*+/=?^_`{|}~-";
  const std::size_t at = address.find('@');
  if (address.size() > 254 || at == std::string::npos || at == 0 || at + 1 == address.size() ||
      address.find('@', at + 1) != std::string::npos) {
    return false;
  }
  auto alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  for (std::size_t i = 0; i < at; ++i) {
    if (!alnum(address[i]) && kLocalExtra.find(address[i]) == std::string_view::npos) return false;
  }
  for (std::size_t i = at + 1; i < address.size(); ++i) {
    if (!alnum(address[i]) && address[i] != '.' && address[i] != '-') return false;
  }
  return true;
}

std::optional<std::string> buildMailText(const MailMessage& message,
                                         std::chrono::system_clock::time_point now,
                                         std::string& error) {
  if (!isPlainMailAddress(message.from) || !isPlainMailAddress(message.to)) {
    error = "the sender and the recipient must be plain addresses (user@host)";
    return std::nullopt;
  }
  // The explicit length 3 is needed to include the NUL, which would otherwise end the set after
  // "\r\n".
  if (message.subject.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    error = "the subject holds a line break";
    return std::nullopt;
  }
  // An ASCII subject is not folded, so this limit also bounds its line: 9 bytes of "Subject: " and
  // 900 more stay below the 998 that mail allows. The body is measured before CRLF and base64 make
  // it longer.
  if (message.subject.size() > kMaxSubjectBytes || message.body.size() > kMaxBodyBytes) {
    error = "the subject or the body is too long";
    return std::nullopt;
  }
  const std::string subject =
      isAscii(message.subject) ? message.subject : encodedSubject(message.subject);
  const std::string body = base64(withCrlf(message.body));

  std::string text;
  text += "From: " + message.from + "\r\n";
  text += "To: " + message.to + "\r\n";
  text += "Subject: " + subject + "\r\n";
  text += "Date: " + dateHeader(now) + "\r\n";
  text += "Message-ID: " + messageId(message.from) + "\r\n";
  text += "MIME-Version: 1.0\r\n";
  text += "Content-Type: text/plain; charset=UTF-8\r\n";
  text += "Content-Transfer-Encoding: base64\r\n";
  text += "\r\n";
  // 76 is the longest base64 line MIME permits. An empty body adds no lines, and the message ends
  // with the blank line above.
  for (std::size_t i = 0; i < body.size(); i += 76) text += body.substr(i, 76) + "\r\n";
  return text;
}

}  // namespace platform
