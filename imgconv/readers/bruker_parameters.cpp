// The JCAMP-DX parameter language of the Bruker study reader, and the
// study's list shared by its keyword handlers.
#include "imgconv/readers/bruker_parameters.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "imgconv/core/header_read.h"
#include "imgconv/readers/reader_fields.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

constexpr std::size_t Line_Max = 256;
constexpr std::size_t Value_Max = 4096;
constexpr std::size_t Numbers_Max = 1000;
constexpr long long Elements_Max = 1000000;

constexpr char Line_Too_Long[] = STYLE_ERROR " line too long (>256) in Bruker header";
constexpr char Elements_Missing[] = "    " STYLE_ERROR " Bruker parameter " STYLE_BLUE "%s" STYLE_BLACK
                                    " declares " STYLE_BLUE "%lld" STYLE_BLACK " elements, " STYLE_BLUE
                                    "%lld" STYLE_BLACK " follow: ignored";
constexpr char Elements_Too_Many[] = "    " STYLE_ERROR " Bruker parameter " STYLE_BLUE "%s" STYLE_BLACK
                                     " declares more than " STYLE_BLUE "%lld" STYLE_BLACK " elements: ignored";
constexpr char Value_Too_Long[] = "    " STYLE_ERROR " Bruker parameter " STYLE_BLUE "%s" STYLE_BLACK
                                  " holds more than 4096 characters: ignored";
constexpr char Too_Many_Images[] = "    " STYLE_ERROR " Bruker parameter " STYLE_BLUE "%s" STYLE_BLACK
                                   " asks for " STYLE_BLUE "%lld" STYLE_BLACK " images, \"2dseq\" holds room for "
                                   STYLE_BLUE "%lld";

enum class Got { Line, Last, End };

// The lines of one parameter file: a line feed ends a line, a carriage
// return is dropped, any other character that is not printable becomes a
// blank. A line that the caller did not use is kept for the next call.
class Lines {
 public:
  explicit Lines(Reader_Input& input) : input_(input) {}

  // The next line into *line; End once the file is done or refused.
  Got Next(std::string* line) {
    if (kept_) {
      *line = std::move(*kept_);
      kept_.reset();
      return Got::Line;
    }
    if (done_) return Got::End;
    line->clear();
    for (;;) {
      const int c = input_.Get_Char();
      if (c < 0) {
        done_ = true;
        if (input_.Failed()) return Got::End;
        return line->empty() ? Got::End : Got::Last;
      }
      if (c == '\n') return Got::Line;
      if (c == '\r') continue;
      if (line->size() >= Line_Max) {
        Error_Fct(input_.window(), Flag_Error_Error, Line_Too_Long);
        done_ = true;
        return Got::End;
      }
      line->push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    }
  }
  void Keep(std::string line) { kept_ = std::move(line); }

 private:
  Reader_Input& input_;
  std::optional<std::string> kept_;
  bool done_ = false;
};

bool Starts(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// Counts the elements of one line of an array: an element ends at a
// non-blank character followed by a blank or the end of the line while no
// parenthesis is open. `depth` carries the open parentheses across lines.
long long Count_Elements(const std::string& line, int* depth) {
  long long n = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '(') ++*depth;
    if (c == ')' && *depth > 0) --*depth;
    if (c != ' ' && (i + 1 == line.size() || line[i + 1] == ' ') && *depth == 0) ++n;
  }
  return n;
}

// The declared size of an array value: the product of up to three sizes
// read after its opening parenthesis; 0 when none can be read.
long long Declared_Size(const std::string& value) {
  int d[3] = {0, 0, 0};
  const int got = std::sscanf(value.c_str() + 1, "%d, %d, %d", &d[0], &d[1], &d[2]);
  if (got <= 0) return 0;
  long long n = 1;
  for (int k = 0; k < got; ++k) {
    if (d[k] <= 0) return 0;
    n *= d[k];
    if (n > Elements_Max) return Elements_Max + 1;
  }
  return n;
}

// Joins the lines of an array value into p->value. false when the
// parameter is to be ignored (reported).
bool Read_Array(Lines& lines, Message_Owner window, Bruker_Parameter* p) {
  const long long declared = Declared_Size(p->value);
  p->count = declared;
  p->value.clear();
  if (declared == 0) return true;  // no size list: the parameter counts 0
  if (declared > Elements_Max) {
    Error_Fct(window, Flag_Error_Error, Elements_Too_Many, p->name.c_str(), Elements_Max);
    return false;
  }
  long long counted = 0;
  int depth = 0;
  std::string line;
  while (counted < declared) {
    const Got got = lines.Next(&line);
    if (got == Got::End) break;
    // The next parameter or comment: the array ended early.
    if (Starts(line, "##") || Starts(line, "$$")) {
      lines.Keep(std::move(line));
      break;
    }
    if (!p->value.empty() && p->value.size() + 1 + line.size() >= Value_Max) {
      Error_Fct(window, Flag_Error_Error, Value_Too_Long, p->name.c_str());
      return false;
    }
    if (line.size() >= Value_Max) {
      Error_Fct(window, Flag_Error_Error, Value_Too_Long, p->name.c_str());
      return false;
    }
    const bool text = depth == 0 && Starts(line, "<");
    if (!p->value.empty()) p->value += ' ';
    p->value += line;
    if (text) return true;  // a text value: one line, whatever the size says
    counted += Count_Elements(line, &depth);
    if (got == Got::Last) break;
  }
  if (counted < declared) {
    Error_Fct(window, Flag_Error_Error, Elements_Missing, p->name.c_str(), declared, counted);
    return false;
  }
  return true;
}

void Offer(Bruker_Study& study, const Bruker_Parameter& p) {
  // The handlers each look for their own names; a name two tables hold is
  // applied by both.
  if (!Bruker_Subject_Keyword(study, p) || !Bruker_Imnd_Keyword(study, p) || !Bruker_Acqp_Keyword(study, p) ||
      !Bruker_Reco_Keyword(study, p) || !Bruker_Proc_Keyword(study, p))
    study.failed = true;
}

}  // namespace

void Bruker_Parse_File(Reader_Input& input, Bruker_Study& study) {
  Error_Fct(study.window, Level_Trace_3, "in Bruker_Read_Header_2()");
  Lines lines(input);
  std::string line;
  bool ended = false;
  while (!study.failed && lines.Next(&line) != Got::End) {
    if (Starts(line, "##END=")) {
      ended = true;
      break;
    }
    if (Starts(line, "$$")) {
      Reader_List(study.window, "%s", line.c_str() + 2);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq + 1 == line.size()) continue;
    Bruker_Parameter p;
    p.name = line.substr(0, eq);
    p.value = line.substr(eq + 1);
    p.count = 1;
    const bool named = Starts(p.name, "##$");
    // An array's lines belong to it whatever its name, so they are never
    // taken for parameters of their own.
    if (p.value.find('(') != std::string::npos && !Read_Array(lines, study.window, &p)) continue;
    if (p.count == 0 || !named) continue;
    if (Reader_Listing_On())
      Reader_List(study.window, STYLE_BLACK "%25s = " STYLE_BLUE "%s", p.name.c_str(), p.value.c_str());
    p.name.erase(0, 3);
    for (char& c : p.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Offer(study, p);
  }
  // A parameter file is closed by its "##END=" line: one cut before it may
  // have lost the sizes or counts the planes are laid out by.
  if (!ended && !study.failed && !input.Failed()) {
    Reader_Header_Cut(study.window, "\"##END=\"");
    study.failed = true;
  }
}

std::vector<double> Bruker_Numbers(const std::string& value) {
  std::vector<double> a;
  std::size_t at = 0;
  while (at < value.size() && a.size() < Numbers_Max) {
    const std::size_t blank = value.find(' ', at);
    const std::size_t end = blank == std::string::npos ? value.size() : blank;
    if (end > at) a.push_back(std::atof(value.substr(at, end - at).c_str()));
    at = end + 1;
  }
  return a;
}

long long Bruker_Records(const Bruker_Study& study) {
  long long n = 0;
  while (study.list[n] != nullptr) ++n;
  return n;
}

bool Bruker_Resize(Bruker_Study& study, long long n, const char* name, bool shrink) {
  const long long have = Bruker_Records(study);
  if (n < 1 || n == have || (n < have && !shrink)) return true;
  if (n > study.most_records) {
    Error_Fct(study.window, Flag_Error_Error, Too_Many_Images, name, n, study.most_records);
    study.failed = true;
    return false;
  }
  if (Kest_Image_Header_Adjust_NbSlices(&study.list, static_cast<int>(n)) != n) {
    study.failed = true;
    return false;
  }
  return true;
}

std::string Bruker_Text(const std::string& value) {
  std::string text = value;
  Str_Strip_Parenthesis(text.data());
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool Bruker_Fill_Every(Bruker_Study& study, Bruker_Text_Field field, const std::string& text, const char* var) {
  for (Kest_Image** q = study.list; *q != nullptr; ++q)
    if (!Reader_Fill_Text(field(*q), text, var)) return false;
  return true;
}

void Bruker_Seconds(const std::string& value, Kestrovane_Date* date, Kestrovane_Time* time) {
  const int64_t seconds = std::strtoll(value.c_str(), nullptr, 10);
  (void)Make_Kest_Date(date, seconds);
  (void)Make_Kest_Time(time, seconds);
}

void Bruker_Offset_Position(Kest_Image* r, double offset) {
  Vector_4 n = r->g1.normal;
  if (n.norm() < 0.1f) n = Vector_4(0.0f, 0.0f, 1.0f);
  r->g1.org.x = static_cast<float>(offset * n.x);
  r->g1.org.y = static_cast<float>(offset * n.y);
  r->g1.org.z = static_cast<float>(offset * n.z);
}
