// Command-line parsing: every flag takes its value as the next word.
#include "app/Options.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/render/Quality.h"

namespace app {

namespace {
// Turns argv into an Options value, or into nothing plus an error text. parseOptions() first looks
// at argv[1] for the subcommands validate, classes and push, which return early; otherwise it
// walks the flags one by one and then refuses combinations that contradict each other. Whole
// numbers count only when the entire word was read, which toInt() and parseWindowSize() check by
// comparing where std::from_chars stopped with the end of the text.
bool toInt(const char* s, int& out) {
  const char* end = s + std::strlen(s);
  auto [p, ec] = std::from_chars(s, end, out);
  return ec == std::errc() && p == end;
}
}  // namespace

std::optional<WindowSize> parseWindowSize(std::string_view text, std::string& error) {
  const std::string shown(text);
  // Only the first x splits the text: "800x480" gives "800" and "480", while "800x480x2" leaves
  // "480x2" as the height, which fails because parsing stops at the second x.
  const auto x = text.find_first_of("xX");
  WindowSize size;
  auto whole = [](std::string_view digits, int& out) {
    if (digits.empty() || digits.size() > 6) return false;  // no sign, no overflow
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return ec == std::errc() && p == digits.data() + digits.size();
  };
  // The npos test must come first: for "1280" with no x, x + 1 would wrap to 0 and the whole text
  // would be read as the height too, giving 1280x1280.
  if (x == std::string_view::npos || !whole(text.substr(0, x), size.width) ||
      !whole(text.substr(x + 1), size.height)) {
    error = "a size is WIDTHxHEIGHT in pixels, like 1280x720; got \"" + shown + "\"";
    return std::nullopt;
  }
  // Both bounds are inclusive and each side is checked by itself: 480x800 passes, 240x320 fails on
  // its width.
  if (size.width < kMinWindowSize.width || size.height < kMinWindowSize.height ||
      size.width > kMaxWindowSize.width || size.height > kMaxWindowSize.height) {
    error = "a size must lie between " + std::to_string(kMinWindowSize.width) + "x" +
            std::to_string(kMinWindowSize.height) + " and " + std::to_string(kMaxWindowSize.width) +
            "x" + std::to_string(kMaxWindowSize.height) + "; got \"" + shown + "\"";
    return std::nullopt;
  }
  return size;
}

// Kept in step with parseOptions() by hand: a new flag or a changed limit has to be entered in
// both places.
const char* usageText() {
  // The layout help2man reads to write the manual page: "or:" lines, then the options.
  return "Usage: fletch [options]\n"
         "  or:  fletch validate [scene files...]\n"
         "  or:  fletch push [--server URL] [--ca FILE] [--app-id ID] [--settings FILE] JSON\n"
         "  or:  fletch classes\n"
         "\n"
         "  --scene NAME|INDEX|FILE  start in this scene (default: build index 0)\n"
         "  --level N                open forest level N directly (or that level of --scene)\n"
         "  --headless               no window: fixed 1/60 s frames, log to stdout\n"
         "  --frames N               stop after N frames\n"
         "  --stats                  print median and 99th-percentile frame times per scene at "
         "exit\n"
         "  --script FILE            drive the pointer from a script (JSON)\n"
         "  --quality LEVEL          auto, fastest, low, medium or high (graphics.quality)\n"
         "  --seed S                 seed for everything random (default 1)\n"
         "  --size WxH               window size in pixels, e.g. 800x480 (graphics.windowSize;\n"
         "                           default 1280x720; 320x240 to 7680x4320)\n"
         "  --screenshot FILE        write the last frame as PNG\n"
         "  --record FILE            write the session (inputs, time steps, answers) to FILE\n"
         "  --replay FILE            play a recorded session again, headless\n"
         "  --window                 with --replay: play it in a window\n"
         "  --speed X                with --replay: in a window, X times as fast (0.1 to 100)\n"
         "  --data-dir DIR           where progress is stored\n"
         "  --settings FILE          settings over the defaults and the player's own file\n"
         "  --content DIR            content folder (scenes, settings)\n"
         "  --demo                   a short scripted demo (used without a display)\n"
         "  --autoplay               a bot plays every level reached, up to the last, and reports\n"
         "  --by-eye                 with --autoplay: the bot aims only by what the screen\n"
         "                           shows (the crosshair over a target) and reports its hits\n"
         "  --rounds N               with --autoplay: play the levels N times over (a soak)\n"
         "  --version                the version of this build\n"
         "  --help                   this text\n"
         "\n"
         "fletch validate checks scene files (default: every scene of the build list).\n"
         "fletch push posts a push notification, e.g. '{\"contents\":{\"en\":\"Hi\"}}'.\n"
         "fletch classes lists every component class with its fields, types, defaults and\n"
         "methods: the keys scene files may use.\n";
}

const char* versionText() {
  // The two literals are joined at compile time, so FLETCH_VERSION must be defined as a quoted
  // string.
  return "fletch " FLETCH_VERSION;
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  int i = 1;
  // Subcommands are recognised only as the first word. Everything after validate is taken as a
  // file name, even a word that starts with "--".
  if (argc > 1 && std::strcmp(argv[1], "validate") == 0) {
    o.validate = true;
    for (i = 2; i < argc; ++i) o.validateFiles.emplace_back(argv[i]);
    return o;
  }
  // With further words after it, "classes" falls through to the flag loop and is refused there as
  // an unknown option.
  if (argc == 2 && std::strcmp(argv[1], "classes") == 0) {
    o.classes = true;
    return o;
  }
  // Moves the shared index i onto the value, so the caller's ++i then steps past both words: for
  // "--level 3" at i = 1 it returns argv[2] and leaves i at 2. The value is taken whatever it
  // looks like, so "--scene --stats" names a scene "--stats". Null means error is already filled
  // and the caller only has to return.
  auto value = [&](const char* flag) -> const char* {
    if (i + 1 >= argc) {
      error = std::string(flag) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  if (argc > 1 && std::strcmp(argv[1], "push") == 0) {
    o.push = true;
    for (i = 2; i < argc; ++i) {
      const std::string a = argv[i];
      // Null means the word is not a push flag; it is then either the notification or an error.
      std::optional<std::string>* target = a == "--server"     ? &o.pushServer
                                           : a == "--ca"       ? &o.pushCaFile
                                           : a == "--app-id"   ? &o.pushAppId
                                           : a == "--settings" ? &o.settings
                                                               : nullptr;
      if (target) {
        const char* v = value(a.c_str());
        if (!v) return std::nullopt;
        *target = v;
      } else if (o.pushJson.empty() && !a.starts_with("--")) {
        // The notification may stand before, between or after the flags, but a second plain word
        // is refused below.
        o.pushJson = a;
      } else {
        error = "push: unexpected \"" + a + "\"";
        return std::nullopt;
      }
    }
    if (o.pushJson.empty()) {
      error = "push needs the notification as JSON";
      return std::nullopt;
    }
    return o;
  }
  // Flags may come in any order, and a repeated one overwrites the earlier value: "--level 2
  // --level 5" opens level 5.
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      // Only noted here; parsing goes on, so a bad flag after --help still makes the whole command
      // line fail.
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--stats") {
      o.stats = true;
    } else if (a == "--demo") {
      o.demo = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--by-eye") {
      o.byEye = true;
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--record" || a == "--replay") {
      if (!(v = value(a.c_str()))) return std::nullopt;
      (a == "--record" ? o.record : o.replay) = v;
    } else if (a == "--speed") {
      if (!(v = value(a.c_str()))) return std::nullopt;
      char* end = nullptr;
      const double x = std::strtod(v, &end);
      // In turn this refuses text with no number, trailing characters as in "2x", and values out
      // of range. The range test is negated as a whole because strtod also reads "nan", for which
      // every comparison is false; x < 0.1 || x > 100 would let it through.
      if (end == v || *end != '\0' || !(x >= 0.1 && x <= 100.0)) {
        error = "--speed needs a number from 0.1 to 100, got \"" + std::string(v) + "\"";
        return std::nullopt;
      }
      o.speed = x;
      // Speed implies a window, so the --window check at the end also catches --speed without
      // --replay.
      o.window = true;
    } else if (a == "--scene" || a == "--data-dir" || a == "--settings" || a == "--script" ||
               a == "--screenshot" || a == "--content" || a == "--quality" || a == "--size") {
      if (!(v = value(a.c_str()))) return std::nullopt;
      if (a == "--scene") o.scene = v;
      if (a == "--data-dir") o.dataDir = v;
      if (a == "--settings") o.settings = v;
      if (a == "--script") o.script = v;
      if (a == "--screenshot") o.screenshot = v;
      if (a == "--content") o.content = v;
      if (a == "--quality") {
        if (std::string(v) != "auto" && !platform::qualityLevelNamed(v)) {
          error =
              "--quality needs auto, fastest, low, medium or high, got \"" + std::string(v) + "\"";
          return std::nullopt;
        }
        o.quality = v;
      }
      if (a == "--size") {
        // Collected apart from error so that the flag's name can be put in front of it.
        std::string why;
        o.size = parseWindowSize(v, why);
        if (!o.size) {
          error = "--size: " + why;
          return std::nullopt;
        }
      }
    } else if (a == "--frames" || a == "--level" || a == "--seed" || a == "--rounds") {
      if (!(v = value(a.c_str()))) return std::nullopt;
      int n = 0;
      // Zero is accepted; "12abc", an empty word and numbers too large for an int are not.
      // Refusing negatives also keeps the seed's cast to unsigned from changing its value.
      if (!toInt(v, n) || n < 0) {
        error = a + " needs a whole number, got \"" + v + "\"";
        return std::nullopt;
      }
      if (a == "--frames") o.frames = n;
      if (a == "--level") o.level = n;
      if (a == "--seed") o.seed = static_cast<unsigned>(n);
      if (a == "--rounds") o.rounds = n;
    } else {
      error = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  // The combinations are checked only after the last flag has been read, so "--by-eye --autoplay"
  // works as well as the other order.
  if (o.byEye && !o.autoplay) {
    error = "--by-eye is a way for --autoplay to aim; give both";
    return std::nullopt;
  }
  if (o.replay && o.record) {
    error = "--record and --replay cannot go together: a replay is the recorded run already";
    return std::nullopt;
  }
  if (o.record && o.autoplay) {
    error = "--autoplay plays the game by itself, not through inputs, and cannot be recorded";
    return std::nullopt;
  }
  if (o.replay && (o.script || o.autoplay || o.demo)) {
    error = "a replay plays the recorded inputs; --script, --autoplay and --demo do not go with it";
    return std::nullopt;
  }
  if (o.window && !o.replay) {
    error = "--window and --speed are for --replay";
    return std::nullopt;
  }
  return o;
}

}  // namespace app
