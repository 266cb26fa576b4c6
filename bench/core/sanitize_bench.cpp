// 10,000 typical broadcasts (a styled span of Chinese and Latin text, some
// with emoticons, user links or a coloured word) through THtmlSanitizer,
// against escaping the same lines as plain text with HtmlText. Both take
// and give UTF-16, as the chat views do. A second comparison sends every
// line through the HTML5 parser, the path of lines outside the regular form.
#include <benchmark/benchmark.h>

#include "v4RatioReporter.h"

#include <cstdint>
#include <string>
#include <vector>

#include "text.h"
#include "uHtmlSanitizer.h"
#include "uMessageMng2.h"

namespace {

constexpr int kLines = 10000;

std::vector<UnicodeString> MakeBroadcasts() {
  static const char* const kWords[] = {"今天", "晚上", "一起", "唱歌", "大家好", "欢迎", "新朋友", "来到",
                                       "房间", "哈哈", "谢谢", "礼物", "主播", "加油", "hello", "ok",
                                       "666", "good night", "麦上", "的"};
  static const char* const kFonts[] = {"宋体", "黑体", "Tahoma", "微软雅黑"};
  static const char* const kColors[] = {"#000000", "#ff0000", "#0000ff", "#008000", "#ff6600"};
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::vector<UnicodeString> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    std::string h = "<span style=\"font-family:";
    h += kFonts[next(4)];
    h += ";font-size:";
    h += std::to_string(9 + next(10));
    h += "pt;";
    if (next(3) == 0) h += "font-weight:bold;";
    h += "color:";
    h += kColors[next(5)];
    h += "\">";
    if (next(5) == 0) h += "<a href=\"UserID:" + std::to_string(10000 + next(90000)) + "\">某人</a>，";
    const std::uint32_t words = 4 + next(30);
    for (std::uint32_t w = 0; w < words; ++w) {
      if (next(12) == 0) {
        h += "<img src=\"{APPDIR}/Emotion/" + std::to_string(1 + next(40)) + ".gif\">";
      } else if (next(25) == 0) {
        h += "<font color=\"#ff00ff\">";
        h += kWords[next(20)];
        h += "</font>";
      } else {
        h += kWords[next(20)];
      }
    }
    if (next(8) == 0) h += "<br>";
    h += "</span>";
    lines.push_back(plat::FromUtf8(h));
  }
  return lines;
}

const std::vector<UnicodeString>& Broadcasts() {
  static const std::vector<UnicodeString> lines = MakeBroadcasts();
  return lines;
}

void Run(benchmark::State& st, UnicodeString (*fn)(const UnicodeString&)) {
  const auto& lines = Broadcasts();
  std::size_t n = 0;
  for (auto _ : st) {
    for (const UnicodeString& l : lines) {
      UnicodeString out = fn(l);
      n += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  benchmark::DoNotOptimize(n);
  // Time per line (shown with its unit, "us" for microseconds).
  st.counters["per_line"] = benchmark::Counter(
      kLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Sanitize_Ours(benchmark::State& st) {
  Run(st, [](const UnicodeString& l) { return THtmlSanitizer::Clean(l); });
}

// Every line through the HTML5 parser, as lines outside the regular form go
// (references, quotes the senders do not write, comments).
void BM_Sanitize_ParsedOnly(benchmark::State& st) {
  Run(st, [](const UnicodeString& l) {
    return plat::FromUtf8(THtmlSanitizer::CleanParsed(plat::ToUtf8(l)));
  });
}

void BM_Sanitize_HtmlTextEscape(benchmark::State& st) {
  Run(st, [](const UnicodeString& l) { return HtmlText(l); });
}

BENCHMARK(BM_Sanitize_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sanitize_ParsedOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sanitize_HtmlTextEscape)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, {
      {"sanitize", {"BM_Sanitize_Ours", "BM_Sanitize_HtmlTextEscape"}},
      {"sanitize_parsed_only", {"BM_Sanitize_ParsedOnly", "BM_Sanitize_HtmlTextEscape"}},
  });
}
