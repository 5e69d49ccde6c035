// The price arithmetic per record, against the C library's conversions on the same values.
//
// Pass 1 and pass 2 each take a field's text, read it, compute the price, round it and write
// it back as field text. The reference is one strtod and one snprintf("%*.*f") of the same
// value: the goal is for each pass to cost no more than that pair. Every figure is the
// median of several repetitions in this one run; the ratios at the end compare medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "table/field_codec.h"
#include "tests/support/price_formulas.h"
#include "value/arithmetic.h"
#include "value/field_text.h"
#include "value/numeric_text.h"
#include "value/parse_number.h"

namespace przelicz {
namespace {

constexpr int kRecords = 4096;
// Width of the price field in bytes: kLength - 3 = 7 for the integer part, then the point and two
// decimals.
constexpr int kLength = 10;

// Parallel arrays: index i is one record in all three, and values[i] is prices[i] converted.
struct Records {
  std::vector<std::string> prices;  // "   1234.56": field text, no terminator needed
  std::vector<std::string> rates;   // the PODATEK0 texts
  std::vector<double> values;       // the prices as doubles, for snprintf
};

// Built once on the first call and shared by the benchmarks. The fixed seed gives them the same
// records in every run, so their medians can be set against each other.
const Records& records() {
  static const Records r = [] {
    Records out;
    std::mt19937_64 random(42);
    const char* rates[] = {"22", "7 ", "0 ", "3 ", "5 ", "8 ", "23", "zw"};
    for (int i = 0; i < kRecords; ++i) {
      // Ranges from 1 to 200,000, that is 0.01 to 2000.00, so no price is zero. For 123456 the
      // text is 1234 padded to seven places plus .56, ten characters in all.
      const long long hundredths = 1 + static_cast<long long>(random() % 200000);
      char text[kLength + 1];
      std::snprintf(text, sizeof text, "%*lld.%02lld", kLength - 3, hundredths / 100,
                    hundredths % 100);
      out.prices.emplace_back(text, kLength);
      out.rates.emplace_back(rates[random() % 8]);
      out.values.push_back(std::strtod(text, nullptr));
    }
    return out;
  }();
  return r;
}

// Wraps the parsed number with the size 7 and 2 decimals, the same pair the writing benchmarks
// pass.
Value fieldValue(const std::string& text) {
  const ParsedNumber parsed = parseNumber(text.data(), text.size());
  return Value::floating(parsed.real, kLength - 3, 2);
}

// One iteration carries one record from text to text. The Process, the literals and the records
// exist before the loop, so the time covers reading, computing and writing alone.
void BM_Pass1(benchmark::State& state) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  const Records& r = records();
  const PriceLiterals k;
  char out[kLength];
  size_t i = 0;
  for (auto _ : state) {
    const Value cenaPz = fieldValue(r.prices[i]);
    const Value cenam = cenamFormula(proc, k, cenaPz);
    numberToFieldText(cenam, out, kLength, 2);
    benchmark::DoNotOptimize(out);
    // Wraps after record 4095, as the iteration count is the library's choice and may exceed the
    // data.
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_Pass1);

// Takes the price texts as CENAM instead of pass 1's results, so it runs alone under a filter too.
// The rate Values are made before the loop, so their construction is not timed.
void BM_Pass2(benchmark::State& state) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  const Records& r = records();
  const PriceLiterals k;
  std::vector<Value> rates;
  for (const std::string& rate : r.rates) rates.push_back(Value::text(rate));
  char out[kLength];
  size_t i = 0;
  for (auto _ : state) {
    const Value cenam = fieldValue(r.prices[i]);
    const Value cena2m = cena2mFormula(proc, k, cenam, rates[i]);
    numberToFieldText(cena2m, out, kLength, 2);
    benchmark::DoNotOptimize(out);
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_Pass2);

void BM_Strtod(benchmark::State& state) {
  const Records& r = records();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtod(r.prices[i].c_str(), nullptr));
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_Strtod);

void BM_Snprintf(benchmark::State& state) {
  const Records& r = records();
  char out[kLength + 1];
  size_t i = 0;
  for (auto _ : state) {
    std::snprintf(out, sizeof out, "%*.*f", kLength, 2, r.values[i]);
    benchmark::DoNotOptimize(out);
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_Snprintf);

// The denominator of both pass ratios: strtod's result goes straight into snprintf, on the same
// price texts as the passes.
void BM_StrtodAndSnprintf(benchmark::State& state) {
  const Records& r = records();
  char out[kLength + 1];
  size_t i = 0;
  for (auto _ : state) {
    const double v = std::strtod(r.prices[i].c_str(), nullptr);
    std::snprintf(out, sizeof out, "%*.*f", kLength, 2, v);
    benchmark::DoNotOptimize(out);
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_StrtodAndSnprintf);

void BM_ParseNumber(benchmark::State& state) {
  const Records& r = records();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parseNumber(r.prices[i].data(), r.prices[i].size()));
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_ParseNumber);

// The numeric field reader on the same texts: the route a table pass takes, and its reference.
void BM_ParseFieldDecimal(benchmark::State& state) {
  const Records& r = records();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parseFieldDecimal(r.prices[i].data(), kLength, 2));
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_ParseFieldDecimal);

void BM_ParseFieldDecimalReference(benchmark::State& state) {
  const Records& r = records();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parseFieldDecimalReference(r.prices[i].data(), kLength));
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_ParseFieldDecimalReference);

void BM_NumberToFieldText(benchmark::State& state) {
  const Records& r = records();
  char out[kLength];
  size_t i = 0;
  for (auto _ : state) {
    // Starts from the stored double, so no parsing is timed, but making the Value is.
    numberToFieldText(Value::floating(r.values[i], 7, 2), out, kLength, 2);
    benchmark::DoNotOptimize(out);
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_NumberToFieldText);

// The same through the field codec, as a table pass stores the price into its record.
void BM_EncodePriceField(benchmark::State& state) {
  const Records& r = records();
  FieldDescription field;
  field.name = "CENAM";
  field.letter = 'N';
  field.kind = FieldKind::Numeric;
  field.length = kLength;
  field.decimals = 2;
  // Byte 0 comes before the first field, as a DBF record begins with its deletion mark; hence the
  // 1 + kLength bytes of record.
  field.offset = 1;
  uint8_t record[1 + kLength];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(encodeFieldBytes(field, record, Value::floating(r.values[i], 7, 2)));
    benchmark::DoNotOptimize(record);
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_EncodePriceField);

void BM_NumberToFieldTextReference(benchmark::State& state) {
  const Records& r = records();
  char out[kLength];
  size_t i = 0;
  for (auto _ : state) {
    numberToFieldTextReference(Value::floating(r.values[i], 7, 2), out, kLength, 2);
    benchmark::DoNotOptimize(out);
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_NumberToFieldTextReference);

// Pass 2's rate: VAL of the PODATEK0 text, and the factor VAL(rate) / 100 + 1 made of it.
void BM_ValOfRate(benchmark::State& state) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  std::vector<Value> rates;
  for (const std::string& rate : records().rates) rates.push_back(Value::text(rate));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VAL(proc, rates[i]));
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_ValOfRate);

void BM_RateFactor(benchmark::State& state) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  const PriceLiterals k;
  std::vector<Value> rates;
  for (const std::string& rate : records().rates) rates.push_back(Value::text(rate));
  size_t i = 0;
  for (auto _ : state) {
    // Nested from the inside out: for the text "22", VAL gives 22, divide 0.22 and addConstant
    // 1.22.
    benchmark::DoNotOptimize(addConstant(proc, divide(proc, VAL(proc, rates[i]), k.hundred), 1));
    i = (i + 1) % kRecords;
  }
}
BENCHMARK(BM_RateFactor);

// Keeps the median time per iteration of each benchmark for the ratios.
class MedianCollector : public benchmark::ConsoleReporter {
 public:
  // Prints through the base class first, so the usual table still appears, then picks out the
  // median aggregates; runs of other kinds are skipped.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        // Keyed by the bare function name, without the repetition suffixes, which is what main
        // looks up. The time is per iteration in the benchmark's time unit, nanoseconds by
        // default.
        medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
  }
  std::map<std::string, double> medians;
};

}  // namespace
}  // namespace przelicz

int main(int argc, char** argv) {
  // A growable copy, as argv has no room for more flags. It holds pointers into the two strings
  // below, so they must outlive Initialize and stay unmodified.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=9";
  std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
  // Added after the user's flags, so they are parsed last and win. Without repetitions there would
  // be no median aggregate to collect.
  args.push_back(repetitions.data());
  args.push_back(aggregatesOnly.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  przelicz::MedianCollector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto& m = reporter.medians;
  // Prints one ratio, or nothing if either benchmark did not run, for example under
  // --benchmark_filter. count() comes before the lookup because operator[] would insert a zero. 90
  // ns against 120 ns shows 0.75.
  auto show = [&](const char* what, const char* a, const char* b) {
    if (m.count(a) && m.count(b) && m[b] > 0) {
      std::printf("%-44s %8.1f ns / %8.1f ns = %.2f\n", what, m[a], m[b], m[a] / m[b]);
    }
  };
  std::printf("\nMedian CPU time per record, and ratios (goal for the passes: at most 1.00):\n");
  show("pass 1 / (strtod + snprintf)", "BM_Pass1", "BM_StrtodAndSnprintf");
  show("pass 2 / (strtod + snprintf)", "BM_Pass2", "BM_StrtodAndSnprintf");
  show("parseNumber / strtod", "BM_ParseNumber", "BM_Strtod");
  show("parseFieldDecimal / strtod", "BM_ParseFieldDecimal", "BM_Strtod");
  show("parseFieldDecimalReference / strtod", "BM_ParseFieldDecimalReference", "BM_Strtod");
  // BM_Strtod reads the ten-character prices, not the two-character rates, so the two sides work
  // on different texts.
  show("VAL of a rate text / strtod", "BM_ValOfRate", "BM_Strtod");
  show("numberToFieldText / snprintf", "BM_NumberToFieldText", "BM_Snprintf");
  show("numberToFieldTextReference / snprintf", "BM_NumberToFieldTextReference", "BM_Snprintf");
  show("price field stored / snprintf", "BM_EncodePriceField", "BM_Snprintf");
  return 0;
}
