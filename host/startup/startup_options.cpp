// The command line and its usage text.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/startup/startup.h"
#include "host/startup/startup_texts.h"
#include "host/startup/util_interface.h"
#include "support/utilcore/config_name.h"
#include "support/utilcore/strings.h"

namespace {

// Reads a whole decimal number between low and high, both included. "12" gives 12, while "12a"
// fails because end stops at the a. *out is written only on success.
bool To_Int(const char* text, long low, long high, int* out) {
  if (text == nullptr || text[0] == '\0') return false;
  // strtol sets errno on overflow but does not reset it, so a stale error would refuse a good
  // number.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *out = static_cast<int>(value);
  return true;
}

// The message goes to err and the usage to out; returning Exit_Usage lets the parser refuse in one
// statement.
int Refuse(const char* format, const char* token, std::FILE* out, std::FILE* err, const char* name) {
  std::fprintf(err, format, token);
  Main_Print_Usage(out, name);
  return Exit_Usage;
}

}  // namespace

void Main_Print_Usage(std::FILE* out, const char* name) {
  std::fprintf(out, "\n");
  std::fprintf(out, startup_texts::Usage_Title, name, Host_Version, Host_Revision);
  std::fprintf(out, "\n");
  std::fprintf(out, startup_texts::Usage_Head);
  std::fprintf(out, startup_texts::Usage_Line, name);
  std::fprintf(out, "\n");
  std::fprintf(out, startup_texts::Usage_Version);
  std::fprintf(out, startup_texts::Usage_Trace);
  std::fprintf(out, startup_texts::Usage_Path);
  std::fprintf(out, startup_texts::Usage_Crash, name);
  std::fprintf(out, startup_texts::Usage_X);
  std::fprintf(out, startup_texts::Usage_Y);
  std::fprintf(out, "\n\n");
  std::fflush(out);
}

// Fills a local copy and hands it over only at the end, so a refused line leaves *options
// untouched. With a null options the line is just checked.
int Main_Parse_Command_Line(int argc, const char* const* argv, Startup_Options* options, std::FILE* out,
                            std::FILE* err) {
  Startup_Options o;
  const char* name = argc > 0 && argv[0] ? argv[0] : "vorlan_main";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  for (int i = 1; i < argc; ++i) {
    const char* token = argv[i] ? argv[i] : "";
    if (token[0] != '-') {
      std::string file = token;
      o.files.push_back(Str_Strip_Quotes(file.data()));
      continue;
    }
    // Only the letter after the dash counts, so "-version" acts like "-v"; a lone "-" falls to
    // default and is refused.
    switch (token[1]) {
      case 't':
      case 'T':
        if (i + 1 >= argc || !To_Int(argv[i + 1], SCHAR_MIN, SCHAR_MAX, &o.trace))
          return Refuse(startup_texts::Missing_Or_Bad_Value_For_Argument, token, out, err, name);
        ++i;
        break;
      case 'v':
      case 'V':
        o.version = true;
        break;
      case 'x':
      case 'X':
      case 'y':
      case 'Y': {
        bool is_x = token[1] == 'x' || token[1] == 'X';
        int pos = 0, dim = 0;
        // Takes two values: "-x 100 800" gives position 100 and size 800. The position may be
        // negative, the size must be at least 1. Moving i by 2 afterwards keeps either value from
        // being read as an option or a file.
        if (i + 2 >= argc || !To_Int(argv[i + 1], -32768, 32767, &pos) || !To_Int(argv[i + 2], 1, 32767, &dim))
          return Refuse(startup_texts::Missing_Or_Bad_Value_For_Argument, token, out, err, name);
        i += 2;
        (is_x ? o.x : o.y) = pos;
        (is_x ? o.width : o.height) = dim;
        (is_x ? o.x_given : o.y_given) = true;
        break;
      }
      case 'p':
        if (i + 1 >= argc || argv[i + 1] == nullptr || argv[i + 1][0] == '\0')
          return Refuse(startup_texts::Missing_Or_Bad_Value_For_Argument, token, out, err, name);
        o.crash_name = argv[++i];
        break;
      default:
        return Refuse(startup_texts::Unknown_Argument, token, out, err, name);
    }
  }
  if (options) *options = std::move(o);
  return Exit_Ok;
}

const char* Main_Config_Script_Name(const char* name) { return Config_Script_Name(name); }
