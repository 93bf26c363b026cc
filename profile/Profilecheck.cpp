#include "Profilecheck.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

#include "Deviceinfo.h"
#include "Deviceprofile.h"
#include "Filecontents.h"
#include "Inifile.h"
#include "Nearestname.h"
#include "Profiletext.h"
#include "Profilevalue.h"

namespace {

// A file of binary noise would fill a window with hundreds of lines; the
// first ones say enough.
constexpr std::size_t kMostProblems = 20;
constexpr std::size_t kLongestShownName = 60;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The length of the valid UTF-8 sequence of two to four bytes at the start
// of `text`, or 0.
std::size_t Utf8Sequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and code points past U+10FFFF.
  if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) || (lead == 0xF0 && byte(1) < 0x90) ||
      (lead == 0xF4 && byte(1) >= 0x90))
    return 0;
  return length;
}

// A name as a message shows it: control characters and bytes that are no
// UTF-8 as '?' (the message goes to a terminal or a window), a long one cut.
std::string Shown(std::string_view name) {
  std::string out;
  std::size_t i = 0;
  while (i < name.size() && i < kLongestShownName) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += name[i++];
    } else if (const std::size_t length = c >= 0x80 ? Utf8Sequence(name.substr(i)) : 0; length > 0) {
      out.append(name.substr(i, length));
      i += length;
    } else {
      out += '?';
      ++i;
    }
  }
  if (i < name.size()) out += "...";
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

const TProfileSection* KnownSection(std::string_view name) {
  for (const TProfileSection& section : ProfileSections())
    if (TIniFile::SameName(section.Name, name)) return &section;
  return nullptr;
}

bool HasKey(const TProfileSection& section, std::string_view key) {
  for (const std::string& known : section.Keys)
    if (TIniFile::SameName(known, key)) return true;
  return false;
}

std::string Bracketed(const std::string& name) { return "[" + name + "]"; }

// A sentence whose format the windows translate (marked where it is written).
TProfileText Say(const char* format, std::vector<TProfileText> args = {}) { return {format, std::move(args), false}; }
TProfileText Name(std::string_view name) { return ProfileLiteral(Shown(name)); }

TProfileText UnknownSection(const std::string& name) {
  std::vector<std::string> names;
  for (const TProfileSection& section : ProfileSections()) names.push_back(section.Name);
  if (auto nearest = NearestName(name, names))
    return Say(QUARNEL_TRANSLATABLE("Profile", "no section [%1]; did you mean %2?"),
               {Name(name), ProfileLiteral(Bracketed(*nearest))});
  // "[A], [B] and [C]"
  std::string head;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) head += (i == 0 ? "" : ", ") + Bracketed(names[i]);
  const TProfileText last = ProfileLiteral(names.empty() ? std::string() : Bracketed(names.back()));
  const TProfileText known =
      names.size() < 2 ? last : Say(QUARNEL_TRANSLATABLE("Profile", "%1 and %2"), {ProfileLiteral(head), last});
  return Say(QUARNEL_TRANSLATABLE("Profile", "no section [%1] (the known ones are %2); its lines are not read"),
             {Name(name), known});
}

TProfileText UnknownKey(const std::string& key, const TProfileSection& section) {
  const TProfileText shownKey = Name(key), shownSection = ProfileLiteral(Bracketed(section.Name));
  if (auto nearest = NearestName(key, section.Keys))
    return Say(QUARNEL_TRANSLATABLE("Profile", "no key %1 in %2; did you mean %3?"),
               {shownKey, shownSection, ProfileLiteral(*nearest)});
  for (const TProfileSection& other : ProfileSections())
    if (&other != &section && HasKey(other, key))
      return Say(QUARNEL_TRANSLATABLE("Profile", "no key %1 in %2; it belongs in %3"),
                 {shownKey, shownSection, ProfileLiteral(Bracketed(other.Name))});
  const TProfileText keys =
      section.Keys.size() == 1
          ? Say(QUARNEL_TRANSLATABLE("Profile", "its key is %1"), {ProfileLiteral(section.Keys.front())})
          : Say(QUARNEL_TRANSLATABLE("Profile", "its keys are %1 to %2"),
                {ProfileLiteral(section.Keys.front()), ProfileLiteral(section.Keys.back())});
  return Say(QUARNEL_TRANSLATABLE("Profile", "no key %1 in %2 (%3); the line is not read"),
             {shownKey, shownSection, keys});
}

// Why `text` is no text the reader can take; empty when it is text.
TProfileText NotTextSentence(std::string_view text) {
  using namespace std::string_view_literals;
  if (StartsWith(text, "\xFF\xFE\x00\x00"sv) || StartsWith(text, "\x00\x00\xFE\xFF"sv))
    return Say(QUARNEL_TRANSLATABLE("Profile", "the file starts with a UTF-32 byte-order mark"));
  if (StartsWith(text, "\xFF\xFE"sv) || StartsWith(text, "\xFE\xFF"sv))
    return Say(QUARNEL_TRANSLATABLE("Profile", "the file starts with a UTF-16 byte-order mark"));
  if (text.find('\0') != std::string_view::npos)
    return Say(QUARNEL_TRANSLATABLE("Profile", "the file holds NUL bytes"));
  return {};
}

TProfileText LayoutProblem(std::string_view text) {
  if (TProfileText notText = NotTextSentence(text); !notText.Format.empty()) return notText;
  if (!text.empty() && text.find('\n') == std::string_view::npos)
    return Say(QUARNEL_TRANSLATABLE("Profile", "the file has no LF line ends"));
  return {};
}

TProfileText FileReason(const char* format, std::vector<TProfileText> args = {}) {
  return Say(format, std::move(args));
}

// "0x1170"
std::string HexWord(uint16_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

TProfileText CannotBeRead(int error) {
  return FileReason(QUARNEL_TRANSLATABLE("Profile", "cannot be read: %1"), {ProfileLiteral(std::strerror(error))});
}

}  // namespace

TProfileText ProfileProblemSentence(const TProfileProblem& problem) {
  if (problem.Line <= 0) return problem.Sentence;
  return Say(QUARNEL_TRANSLATABLE("Profile", "line %1: %2"),
             {ProfileLiteral(std::to_string(problem.Line)), problem.Sentence});
}

std::string DescribeProfileProblem(const TProfileProblem& problem) { return ProfileProblemSentence(problem).Words(); }

std::string ProfileNotTextReason(std::string_view text) { return NotTextSentence(text).Words(); }

std::vector<TProfileProblem> ProfileTextProblems(std::string_view text) {
  std::vector<TProfileProblem> problems;
  if (const TProfileText layout = LayoutProblem(text); !layout.Format.empty()) {
    const TProfileText sentence =
        Say(QUARNEL_TRANSLATABLE("Profile",
                                 "%1: it is not read as the text it may look like; its values read as its bytes say "
                                 "(missing keys as their defaults)"),
            {layout});
    problems.push_back({0, sentence.Words(), sentence});
    // Its lines are no lines the author wrote; naming them would only add noise.
    if (!ProfileNotTextReason(text).empty()) return problems;
  }
  const TIniFile ini{text};
  std::map<std::string, int> firstLine;  // section and key, folded: where it was first given
  std::size_t more = 0;
  const auto add = [&](int line, TProfileText problem) {
    if (problems.size() < kMostProblems) {
      std::string words = problem.Words();
      problems.push_back({line, std::move(words), std::move(problem)});
    } else {
      ++more;
    }
  };
  for (const TIniLine& line : ini.Lines()) {
    if (line.Kind == TIniLine::lkSection) {
      if (!KnownSection(line.Name)) add(line.Number, UnknownSection(line.Name));
      continue;
    }
    if (line.Kind == TIniLine::lkSkipped) {
      if (line.Name.front() == '[')
        add(line.Number,
            Say(QUARNEL_TRANSLATABLE("Profile", "%1 has no closing ]; the lines below it stay in the section above"),
                {Name(line.Name)}));
      else
        add(line.Number,
            Say(QUARNEL_TRANSLATABLE("Profile", "\"%1\" is neither a [section] header nor a key=value line"),
                {Name(line.Name)}));
      continue;
    }
    const TProfileSection* section = KnownSection(line.Section);
    if (line.Section.empty()) {
      add(line.Number, Say(QUARNEL_TRANSLATABLE("Profile", "%1 stands before any [section]; the line is not read"),
                           {Name(line.Name)}));
      continue;
    }
    if (!section) continue;  // the section's own line says so
    if (!HasKey(*section, line.Name)) {
      add(line.Number, UnknownKey(line.Name, *section));
      continue;
    }
    const auto [first, isFirst] = firstLine.emplace(Lower(section->Name) + '\n' + Lower(line.Name), line.Number);
    if (!isFirst) {
      add(line.Number,
          Say(QUARNEL_TRANSLATABLE("Profile", "%1 is given again in %2; the value of line %3 is the one read"),
              {Name(line.Name), ProfileLiteral(Bracketed(section->Name)),
               ProfileLiteral(std::to_string(first->second))}));
      continue;
    }
    if (section != &ProfileSections().back()) continue;  // texts: any value is one
    const std::string value = ini.ReadString(section->Name, line.Name, "");
    // An empty value is as good as a missing key; both mean "any".
    if (value.find_first_not_of(" \t") == std::string::npos) continue;
    std::string key;
    std::size_t word = 0;
    for (std::size_t i = 0; i < section->Keys.size(); ++i)
      if (TIniFile::SameName(section->Keys[i], line.Name)) {
        key = section->Keys[i];
        word = i;
      }
    const std::optional<int64_t> number = ProfileIntegerValue(value);
    if (!number) {
      add(line.Number,
          Say(QUARNEL_TRANSLATABLE(
                  "Profile", "[Supported device] %1=%2 is not a number: it reads as 0, so %1 now accepts any value"),
              {ProfileLiteral(key), Name(value)}));
      continue;
    }
    if (FitsProfileWord(*number)) continue;
    // The reader keeps the low 16 bits: 0x10000 reads as 0, which accepts
    // every device, and 70000 as another number than the one written.
    const uint16_t kept = ParseProfileInteger(value);
    add(line.Number, (kept & ComparedBits(word)) == 0
                         ? Say(QUARNEL_TRANSLATABLE("Profile",
                                                    "[Supported device] %1=%2 does not fit a 16-bit word (0 to "
                                                    "65535): it reads as its low 16 bits, %3, so %1 now accepts any "
                                                    "value"),
                               {ProfileLiteral(key), Name(value), ProfileLiteral(HexWord(kept))})
                         : Say(QUARNEL_TRANSLATABLE("Profile",
                                                    "[Supported device] %1=%2 does not fit a 16-bit word (0 to "
                                                    "65535): it reads as its low 16 bits, %3, which is compared "
                                                    "instead"),
                               {ProfileLiteral(key), Name(value), ProfileLiteral(HexWord(kept))}));
  }
  if (more > 0) {
    const TProfileText sentence =
        Say(QUARNEL_TRANSLATABLE("Profile", "and %1 more problems"), {ProfileLiteral(std::to_string(more))});
    problems.push_back({0, sentence.Words(), sentence});
  }
  return problems;
}

TProfileFileCheck CheckProfileFile(const std::string& fileName) {
  TProfileFileCheck check;
  check.Profile = MakeDeviceProfile(TIniFile());  // a file not read gives the defaults
  TFileContents contents;
  if (!contents.Load(fileName, kLongestIniFile)) {
    check.State = TProfileFileCheck::fsUnreadable;
    if (contents.TooLarge()) {
      check.SetReason(FileReason(
          QUARNEL_TRANSLATABLE("Profile", "the file is %1 bytes, more than the %2 a profile may have"),
          {ProfileLiteral(std::to_string(contents.FoundSize())), ProfileLiteral(std::to_string(kLongestIniFile))}));
      return check;
    }
    switch (contents.Failure()) {
      case TOpenFailure::NoSuchFile:
        check.State = TProfileFileCheck::fsMissing;
        check.SetReason(FileReason(QUARNEL_TRANSLATABLE("Profile", "no such file")));
        break;
      case TOpenFailure::Directory:
      case TOpenFailure::NotRegular:
        check.SetReason(FileReason(QUARNEL_TRANSLATABLE("Profile", "not a regular file")));
        break;
      default: check.SetReason(CannotBeRead(contents.OpenError() != 0 ? contents.OpenError() : EIO)); break;
    }
    return check;
  }
  if (!contents.Complete()) {
    check.State = TProfileFileCheck::fsUnreadable;
    check.SetReason(CannotBeRead(contents.ReadError() != 0 ? contents.ReadError() : EIO));
    return check;
  }
  const std::string_view text = contents.Text();
  check.State = TProfileFileCheck::fsRead;
  check.NotText = ProfileNotTextReason(text);
  check.Problems = ProfileTextProblems(text);
  check.Profile = MakeDeviceProfile(TIniFile(text));
  return check;
}

void TProfileFileCheck::SetReason(TProfileText reason) {
  Reason = reason.Words();
  ReasonSentence = std::move(reason);
}

bool ComparesNoWord(const TProfileFileCheck& check) {
  return check.State == TProfileFileCheck::fsRead && !ComparesAnyWord(check.Profile.SupportedDevice);
}

TProfileText ComparesNoWordSentence() {
  return Say(QUARNEL_TRANSLATABLE("Profile",
                                  "[Supported device] gives no identification word to compare (every value is 0 "
                                  "or missing): every device that answers is accepted"));
}

std::vector<TProfileText> ProfileCheckFindingSentences(const TProfileFileCheck& check, bool unattended) {
  std::vector<TProfileText> findings;
  switch (check.State) {
    case TProfileFileCheck::fsMissing:
      if (unattended)
        findings.push_back(
            Say(QUARNEL_TRANSLATABLE("Profile", "%1: without a profile every device that answers is accepted"),
                {check.ReasonSentence}));
      break;
    case TProfileFileCheck::fsUnreadable:
      findings.push_back(Say(
          QUARNEL_TRANSLATABLE("Profile", "%1: it reads as a missing file, which accepts every device that answers"),
          {check.ReasonSentence}));
      break;
    case TProfileFileCheck::fsRead:
      for (const TProfileProblem& problem : check.Problems) findings.push_back(ProfileProblemSentence(problem));
      if (unattended && ComparesNoWord(check)) findings.push_back(ComparesNoWordSentence());
      break;
  }
  return findings;
}

std::vector<std::string> ProfileCheckFindings(const TProfileFileCheck& check, bool unattended) {
  std::vector<std::string> findings;
  for (const TProfileText& finding : ProfileCheckFindingSentences(check, unattended))
    findings.push_back(finding.Words());
  return findings;
}

std::vector<std::string> ProfileFileProblems(const std::string& fileName) {
  std::vector<std::string> out;
  for (const TProfileProblem& problem : CheckProfileFile(fileName).Problems)
    out.push_back(fileName + ": " + DescribeProfileProblem(problem));
  return out;
}
