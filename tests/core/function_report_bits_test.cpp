// The figures of the function-by-function report, pinned to the bit: A, B, C,
// D, R, S and T of every form in both linear-term modes on one 1000-row
// table, as FitOneVariable gives them and as the report holds them, and a
// hash of the whole report text. Any change to the order of the arithmetic
// of the fits shows here first. The table covers kept fits, fits the exact
// check mended (forms 4 and 7..9 in mode 1 for their coefficients, 12 in
// mode 1 for its R, off by 1.6e-8) and failed fits (23 and 24: tanh and coth
// are constant in doubles for X above 50).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>
#include <cstdint>
#include <string>

#include "fitting/one_variable.h"
#include "numeric/matrix.h"
#include "reports/function_report.h"
#include "awkward_columns.h"

namespace chengheng {
namespace {

constexpr int kRows = 1000;
// This error baseline goes to both FitOneVariable and the report, whose input also gets it as
// text.
constexpr double kBaseline = 0.02;

// X from 50.05 to 100 in steps of 0.05, Y = 3 + 2*sqrt(X) plus a fixed
// sawtooth of noise within +-0.5.
struct Table {
  // The vectors are 1-based: kRows + 1 entries, with index 0 left at 0.
  Vector x = Vector(kRows + 1, 0.0);
  Vector y = Vector(kRows + 1, 0.0);
  Table() {
    for (int j = 1; j <= kRows; ++j) {
      const auto s = static_cast<std::size_t>(j);
      // X runs from 50.05 at j = 1 to 100 at j = 1000.
      x[s] = 50 + 0.05 * j;
      // The noise uses integer arithmetic only. For j = 1, 7919 mod 1009 is 856, giving 856/1009 -
      // 0.5, about 0.348, and every offset lies in [-0.5, 0.5).
      y[s] = 3 + 2 * std::sqrt(x[s]) + ((j * 7919) % 1009) / 1009.0 - 0.5;
    }
  }
};

// The table is built once, on first use, and shared by every test, so every route fits the very
// same bits.
const Table& Data() {
  static const Table t;
  return t;
}

// Each entry is the expected row for one mode and form. The figures are raw bit patterns, so the
// comparison is exact down to the sign of zero and the last bit.
struct Pinned {
  int mode;
  int form;
  // ok marks a kept fit, and mended marks one that the exact check changed; both are pinned like
  // the figures.
  bool ok;
  bool mended;
  std::uint64_t params[4];   // A, B, C, D
  std::uint64_t quality[3];  // R, S, T
};

// clang-format off
constexpr Pinned kPinned[] = {
  {0,  0, true , false, {0x40343df6bc609c8e, 0x0000000000000000, 0x0000000000000000, 0x0000000000000000}, {0x3fe6666666666666, 0x3ffb4e938ff801c5, 0x3fc1a9fbe76c8b44}},
  {0,  1, true , false, {0x402705b1bd30fc80, 0x3fbdcaa7ef8f1e77, 0x0000000000000000, 0x0000000000000000}, {0x3fef828b79b6c957, 0x3fd30d5e857d7524, 0x3fe9a9fbe76c8b44}},
  {0,  2, true , false, {0x402f87b061bd8451, 0x0000000000000000, 0x3f49220a90c781c1, 0x0000000000000000}, {0x3fef46e81acacb5a, 0x3fd7196ba148408a, 0x3fe6872b020c49ba}},
  {0,  3, true , false, {0x4031304a17206b4e, 0x0000000000000000, 0x3edb4bc7e0f3530a, 0x0000000000000000}, {0x3feed8728d0442ac, 0x3fdd16e3c3ca9fc0, 0x3fe30a3d70a3d70a}},
  {0,  4, true , false, {0x402b358c194576f6, 0x0000000000000000, 0x3f602ff75d54bee0, 0xbee5e2f6f616c539}, {0x3fef88f918588718, 0x3fd29217830fa5a1, 0x3fe9e353f7ced917}},
  {0,  5, true , false, {0x403c811c0cb97ecd, 0x0000000000000000, 0xc082a1b4680ec1de, 0x0000000000000000}, {0x3fef405c0f8f2df5, 0x3fd77fe10bc90bf8, 0x3fe645a1cac08312}},
  {0,  6, true , false, {0x403842681957ceb9, 0x0000000000000000, 0xc0d3a1760b5690de, 0x0000000000000000}, {0x3feec146c1969efa, 0x3fde2fb9e845588d, 0x3fe26e978d4fdf3b}},
  {0,  7, true , false, {0x4041690abefc0c89, 0x0000000000000000, 0xc097726b86794f6f, 0x40de60b6d37cfa96}, {0x3fef88d81e7aef7e, 0x3fd294a50fcb4d66, 0x3fe9eb851eb851ec}},
  {0,  8, true , false, {0x403604db9888a20f, 0x0000000000000000, 0xc07285b5a6853584, 0x3f3a28e6498731ec}, {0x3fef896865e914b6, 0x3fd28976eb5da05e, 0x3fe9fbe76c8b4396}},
  {0,  9, true , false, {0x4032dcfbd27fa65a, 0x0000000000000000, 0xc0bdd70c064b430a, 0x3f404f8cf510b6b2}, {0x3fef885c973a00c8, 0x3fd29e321220e9da, 0x3fe9eb851eb851ec}},
  {0, 10, true , false, {0x40311e995ec50a12, 0x0000000000000000, 0x3fd8302a2372d1a1, 0x0000000000000000}, {0x3fe282dbe4756895, 0x3ff6491337c55d25, 0x3fc6872b020c49ba}},
  {0, 11, true , false, {0xc015f1579b42f9a7, 0x0000000000000000, 0x401880e84fdba668, 0x0000000000000000}, {0x3fef891ce9597040, 0x3fd28cefb7456c95, 0x3fe9f3b645a1cac1}},
  {0, 12, true , false, {0xc014d6c3c703e3a6, 0x0000000000000000, 0x3f93e68af41a2de5, 0x40181679dd4238b2}, {0x3fefbf9c5cd55e90, 0x3fcb5d06307cbcc2, 0x3fed1eb851eb851f}},
  {0, 13, true , false, {0x402efc441f16625e, 0x0000000000000000, 0x3fae3b80b63a1f47, 0x3f47ec49103ab87f}, {0x3fef7831e08fdcb3, 0x3fd3d38038c02808, 0x3fe8f5c28f5c28f6}},
  {0, 14, true , false, {0x403c95a9f2fd4376, 0x0000000000000000, 0xbf74a1e9573432e9, 0xc082b807b255ca8b}, {0x3fef60cadbaf3377, 0x3fd5737bad077b18, 0x3fe7d70a3d70a3d7}},
  {0, 15, true , false, {0x4038754575b7df74, 0x0000000000000000, 0xbf90b23d9623418d, 0xc0d3f17ee76ade89}, {0x3fef2d4e39172494, 0x3fd8a34f34777f33, 0x3fe62d0e56041893}},
  {0, 16, true , false, {0x40342186aa0ee136, 0x0000000000000000, 0x3711fa676d89f110, 0x0000000000000000}, {0x3fd46a594015cd4f, 0x3ff9e4b100a8166b, 0x3fc28f5c28f5c28f}},
  {0, 17, true , false, {0x4030e48fb5eb142b, 0x0000000000000000, 0x3ef9d63f0e37352e, 0x0000000000000000}, {0x3feefc0212b94707, 0x3fdb503fe5eb792d, 0x3fe3f7ced916872b}},
  {0, 18, true , false, {0xc030491c5b93497b, 0x0000000000000000, 0x4020feb0599fe9e2, 0x0000000000000000}, {0x3fef81bc4948a8a3, 0x3fd31cf45ab8e6c4, 0x3fe9b22d0e560419}},
  {0, 19, true , false, {0x4034318e2238da8c, 0x0000000000000000, 0x2b527271fd6e685d, 0x0000000000000000}, {0x3fcb56d526720b89, 0x3ffab0aea30a137c, 0x3fc1eb851eb851ec}},
  {0, 20, true , false, {0xc030491c5b931187, 0x0000000000000000, 0x403390ea690b4ef9, 0x0000000000000000}, {0x3fef81bc4948a8a3, 0x3fd31cf45ab8e6c4, 0x3fe9b22d0e560419}},
  {0, 21, true , false, {0x40342186aa0ee136, 0x0000000000000000, 0x3721fa676d89f110, 0x0000000000000000}, {0x3fd46a594015cd4f, 0x3ff9e4b100a8166b, 0x3fc28f5c28f5c28f}},
  {0, 22, true , false, {0x40342186aa0ee136, 0x0000000000000000, 0x3721fa676d89f110, 0x0000000000000000}, {0x3fd46a594015cd4f, 0x3ff9e4b100a8166b, 0x3fc28f5c28f5c28f}},
  {0, 23, false, false, {0x0000000000000000, 0x0000000000000000, 0x0000000000000000, 0x0000000000000000}, {0xc000000000000000, 0x0000000000000000, 0x0000000000000000}},
  {0, 24, false, false, {0x0000000000000000, 0x0000000000000000, 0x0000000000000000, 0x0000000000000000}, {0xc000000000000000, 0x0000000000000000, 0x0000000000000000}},
  {0, 25, true , false, {0xbff018e32a3a506c, 0x0000000000000000, 0x4036b577375ed1e8, 0x0000000000000000}, {0x3fed8bc5de20503a, 0x3fe4fc2830913b7e, 0x3fdc49ba5e353f7d}},
  {0, 26, true , false, {0x4035ffaaa399b93b, 0x0000000000000000, 0xc01c134ec060128c, 0x0000000000000000}, {0x3fef73d68c65bfd3, 0x3fd420ff1f50147a, 0x3fe8fdf3b645a1cb}},
  {0, 27, true , false, {0x40343d788ee1ba00, 0x0000000000000000, 0xbcca8ebf56f38118, 0x0000000000000000}, {0x3fa243d6fc4806f7, 0x3ffb4da041f34d3c, 0x3fc1eb851eb851ec}},
  {0, 28, true , false, {0x4035f130a930e9b0, 0x0000000000000000, 0xc017aa68b851b8ab, 0x0000000000000000}, {0x3fef86a82d9226b7, 0x3fd2bd6026510fa2, 0x3fe9eb851eb851ec}},
  {1,  0, true , false, {0x40343df6bc609c8e, 0x0000000000000000, 0x0000000000000000, 0x0000000000000000}, {0x3fe6666666666666, 0x3ffb4e938ff801c5, 0x3fc1a9fbe76c8b44}},
  {1,  1, true , false, {0x402705b1bd30fc80, 0x3fbdcaa7ef8f1e77, 0x0000000000000000, 0x0000000000000000}, {0x3fef828b79b6c957, 0x3fd30d5e857d7524, 0x3fe9a9fbe76c8b44}},
  {1,  2, true , false, {0x4022ca3d4068681d, 0x3fc664dac429f95e, 0xbf3995ccfb6d6ea3, 0x0000000000000000}, {0x3fef8a1b396056a9, 0x3fd27b91c96b9956, 0x3fe9e353f7ced917}},
  {1,  3, true , false, {0x40242c9d88fe20fe, 0x3fc2b49d37636c11, 0xbebcedc2df24e52b, 0x0000000000000000}, {0x3fef8a0a841273cb, 0x3fd27cde97ef583a, 0x3fe9db22d0e56042}},
  {1,  4, true , true , {0x40219aecba8dd935, 0x3fc9920489cc6276, 0xbf47e0970c33d541, 0x3eb9372b35323198}, {0x3fef8a1fd5267054, 0x3fd27d95d8778378, 0x3fe9ba5e353f7cee}},
  {1,  5, true , false, {0x402f3c20ebca5d5f, 0x3fb6ad6566aeaaf0, 0xc0623b9a516754f8, 0x0000000000000000}, {0x3fef89ff0e9c02b3, 0x3fd27dc2c949d2b5, 0x3fe9e353f7ced917}},
  {1,  6, true , false, {0x402b16124edb6c7b, 0x3fb92244f69a3e2d, 0xc0aa128a89610d28, 0x0000000000000000}, {0x3fef89db115062d9, 0x3fd2808f329e9ef8, 0x3fe9fbe76c8b4396}},
  {1,  7, true , true , {0x40343ed667d7b4cf, 0x3fb14107f2135588, 0xc07daf11d2c5b90a, 0x40bdbe5accf48b31}, {0x3fef8a20829cf6f3, 0x3fd27d8857202417, 0x3fe9b22d0e560419}},
  {1,  8, true , true , {0x40260e57a8916b77, 0x3fc383ca876e3299, 0xc043498ba72b5fcf, 0xbf32f8888d85e089}, {0x3fef8a1f42cc947f, 0x3fd27da13db74c86, 0x3fe9c28f5c28f5c3}},
  {1,  9, true , true , {0x402461aaf17a11fe, 0x3fc487a55c75d316, 0xc08475416b82188e, 0xbf34c889454b2a60}, {0x3fef8a1f0eb90067, 0x3fd27da54c8fac84, 0x3fe9c28f5c28f5c3}},
  {1, 10, true , false, {0x4026f6909f0d8c00, 0x3fbceb409a924afe, 0x3fa1ae26f8c7617a, 0x0000000000000000}, {0x3fefad1028fc7f6b, 0x3fcf09a90792f4ce, 0x3fed26e978d4fdf4}},
  {1, 11, true , false, {0xbfef4b0e80970a7c, 0x3f9fba172b0ca5ed, 0x4011ff10760b292d, 0x0000000000000000}, {0x3fef8a1ab54e5b21, 0x3fd27b9c10167892, 0x3fe9916872b020c5}},
  {1, 12, true , true , {0x40036830ba6cff57, 0x3faa8b5a1b8279b5, 0x3f9a96b58b95d664, 0x400a1e7fa796218d}, {0x3fefbcaf8a374a1b, 0x3fcbfd528bf50884, 0x3fed3f7ced916873}},
  {1, 13, true , false, {0x4023d3e9c018801a, 0x3fc423dfc7114f96, 0x3f9b230124e91224, 0xbf330988f542cf9f}, {0x3fefbc30e38202eb, 0x3fcc177f08a3dc76, 0x3fed47ae147ae148}},
  {1, 14, true , false, {0x402ccac05601a3d3, 0x3fb81b6d8675bd87, 0x3f9a4530e7957a9b, 0xc059d051ea37ca11}, {0x3fefbce25fb2cd5a, 0x3fcbf2ca28d6d983, 0x3fed47ae147ae148}},
  {1, 15, true , false, {0x4029cafa6f93a27a, 0x3fb9ebdf93983f6d, 0x3f9a1ffdb0516f3e, 0xc0a20e1f970a2f5c}, {0x3fefbce8a4835266, 0x3fcbf17d5d703ffb, 0x3fed2f1a9fbe76c9}},
  {1, 16, true , false, {0x4026ee329c4b456d, 0x3fbdf7fd15ee878f, 0xb6cf18df94819ea2, 0x0000000000000000}, {0x3fef83a393b23dc4, 0x3fd2faa6ede4205b, 0x3fe9a9fbe76c8b44}},
  {1, 17, true , false, {0x4023e320ce8bebba, 0x3fc34f827b90ce25, 0xbedf7a73212ca71b, 0x0000000000000000}, {0x3fef8a10685b72bd, 0x3fd27c693ff7a13e, 0x3fe9db22d0e56042}},
  {1, 18, true , false, {0xc0009f64e49f45f3, 0x3fae9be675e90271, 0x401098741dd12d7b, 0x0000000000000000}, {0x3fef8a16117aabe2, 0x3fd27bf87eac5863, 0x3fe9b22d0e560419}},
  {1, 19, true , false, {0x4026fcb217654667, 0x3fbddbf7148990fe, 0xab0b47692bdf656d, 0x0000000000000000}, {0x3fef82ede59a4fd7, 0x3fd30863aeec8b30, 0x3fe9ba5e353f7cee}},
  {1, 20, true , false, {0xc0009f64e40a3cda, 0x3fae9be67866f606, 0x40231b3683eac6d5, 0x0000000000000000}, {0x3fef8a16117aabe2, 0x3fd27bf87eac5863, 0x3fe9b22d0e560419}},
  {1, 21, true , false, {0x4026ee329c4b456d, 0x3fbdf7fd15ee878f, 0xb6df18df94819ea2, 0x0000000000000000}, {0x3fef83a393b23dc4, 0x3fd2faa6ede4205b, 0x3fe9a9fbe76c8b44}},
  {1, 22, true , false, {0x4026ee329c4b456d, 0x3fbdf7fd15ee878f, 0xb6df18df94819ea2, 0x0000000000000000}, {0x3fef83a393b23dc4, 0x3fd2faa6ede4205b, 0x3fe9a9fbe76c8b44}},
  {1, 23, false, false, {0x0000000000000000, 0x0000000000000000, 0x0000000000000000, 0x0000000000000000}, {0xc000000000000000, 0x0000000000000000, 0x0000000000000000}},
  {1, 24, false, false, {0x0000000000000000, 0x0000000000000000, 0x0000000000000000, 0x0000000000000000}, {0xc000000000000000, 0x0000000000000000, 0x0000000000000000}},
  {1, 25, true , false, {0x4023c767a3119559, 0x3fbabfc2c1b84b4f, 0x40057d28de09fa43, 0x0000000000000000}, {0x3fef8a16dace476a, 0x3fd27be8d43f5ce2, 0x3fe9e353f7ced917}},
  {1, 26, true , false, {0xc004dd4f1648b815, 0x3fd1789073c55404, 0x4022ef666ce4894a, 0x0000000000000000}, {0x3fef89c2c21144e7, 0x3fd28272db70a7d4, 0x3fe9e353f7ced917}},
  {1, 27, true , false, {0x40270619ff73c40b, 0x3fbdc9cd91441163, 0xbc93fb5fd228ecd9, 0x0000000000000000}, {0x3fef82977323b918, 0x3fd30ee970b9a9ef, 0x3fe9a9fbe76c8b44}},
  {1, 28, true , false, {0x4031da88c057265d, 0x3fa75d67c3b74223, 0xc00cd2ebcd48f71e, 0x0000000000000000}, {0x3fef89903c33f40a, 0x3fd2865f6ca8f3f5, 0x3fe9eb851eb851ec}},
};
// clang-format on

void ExpectPinned(const Pinned& e, const OneVariableFit& f, const char* route) {
  // Each row is checked on two routes, so every failure below names the route, form and mode.
  SCOPED_TRACE(::testing::Message() << route << ": form " << e.form << ", mode " << e.mode);
  // The flags are compared apart from the figures, so a fit that newly fails or is newly mended is
  // reported as such.
  EXPECT_EQ(f.ok, e.ok);
  EXPECT_EQ(f.mended, e.mended);
  // The seven figures are in the order of the letters ABCDRST, matching want.
  const double got[7] = {f.params.A, f.params.B, f.params.C, f.params.D, f.quality.R, f.quality.S, f.quality.T};
  const std::uint64_t want[7] = {e.params[0], e.params[1], e.params[2], e.params[3],
                                 e.quality[0], e.quality[1], e.quality[2]};
  for (int k = 0; k < 7; ++k) {
    // A mismatch prints the letter and the actual value as a hex float, which shows every bit.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k]), want[k]) << "ABCDRST"[k] << " = " << std::hexfloat << got[k];
  }
}

// Builds the report over the shared table in one linear-term mode. The pinned text hashes belong
// to exactly these inputs, including the names, column numbers, baseline text and date.
FunctionReport ReportOf(int mode) {
  FunctionReportInput in;
  in.point_count = kRows;
  in.y = Data().y;
  in.x = Data().x;
  in.y_axis_name = "Y";
  in.x_axis_name = "X";
  in.y_column = 2;
  in.x_column = 1;
  // In kPinned, forms 0 and 1 carry the same bits in both modes.
  in.linear_term_mode = mode;
  in.error_baseline = kBaseline;
  in.error_baseline_text = "2％";
  in.date = CivilDate{2024, 5, 17};
  return BuildFunctionReport(in);
}

// FNV-1a, 64 bits.
constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325u;
// One FNV-1a step XORs the byte in, then multiplies by the FNV prime, with the product wrapping
// modulo 2^64 as unsigned arithmetic does.
void Mix(std::uint64_t& h, unsigned char c) {
  h ^= c;
  h *= 0x100000001b3u;
}
// Feeds the eight bytes lowest first, so the hash does not depend on the machine's byte order.
void Mix(std::uint64_t& h, std::uint64_t v) {
  for (int b = 0; b < 8; ++b) Mix(h, static_cast<unsigned char>(v >> (8 * b)));
}
// Mixes in the two flags first, then the bits of the seven figures in the order ExpectPinned
// compares them.
void Mix(std::uint64_t& h, const OneVariableFit& f) {
  Mix(h, static_cast<unsigned char>(f.ok));
  Mix(h, static_cast<unsigned char>(f.mended));
  for (const double v : {f.params.A, f.params.B, f.params.C, f.params.D, f.quality.R, f.quality.S, f.quality.T}) {
    Mix(h, std::bit_cast<std::uint64_t>(v));
  }
}
// Bytes go in as unsigned char, so the bytes of multi-byte characters hash as values from 128 to
// 255 whatever the signedness of char.
std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = kFnvStart;
  for (const unsigned char c : s) Mix(h, c);
  return h;
}

// Both reports are built once, before the loop. Each pinned row is checked through FitOneVariable
// and, for forms 1 to 28, through the report, whose fits are indexed by form number. Form 0 goes
// by the direct route only.
TEST(FunctionReportFigures, EveryFormKeepsItsBits) {
  // reports[mode] picks the report built with the row's mode.
  const FunctionReport reports[2] = {ReportOf(0), ReportOf(1)};
  for (const Pinned& e : kPinned) {
    // The direct fit takes the same table, row count and baseline as the report.
    ExpectPinned(e, FitOneVariable(e.form, e.mode, kRows, Data().y, Data().x, true, kBaseline), "FitOneVariable");
    if (e.form >= 1) ExpectPinned(e, reports[e.mode].fits[static_cast<std::size_t>(e.form)], "report");
  }
}

TEST(FunctionReportFigures, WholeTextKeepsItsHash) {
  // One hash covers the whole text for each mode, so any change to a figure as printed, or to the
  // wording, shows here.
  EXPECT_EQ(Fnv1a(ReportOf(0).text), 0x51191ea141225536u);
  EXPECT_EQ(Fnv1a(ReportOf(1).text), 0x3eed19e830b1a9ceu);
}

// Each column of AwkwardColumns serves as both X and Y, paired with itself as well, with four
// points.
TEST(FunctionReportFigures, AwkwardColumnsKeepTheirFigures) {
  // Every pair of the awkward columns as X and Y: the figures of every form
  // alone and of the report's shared fits, hashed.
  const std::vector<Vector>& columns = testing::AwkwardColumns();
  // Each route keeps its own running hash from the same start, so a mismatch tells which route
  // changed.
  std::uint64_t alone = kFnvStart;
  std::uint64_t shared = kFnvStart;
  for (const Vector& x : columns) {
    for (const Vector& y : columns) {
      for (int mode = 0; mode <= 1; ++mode) {
        // alone covers forms 0 to 28 with baseline 0.15.
        for (int form = 0; form <= 28; ++form) Mix(alone, FitOneVariable(form, mode, 4, y, x, true, 0.15));
        // The report input sets no baseline and keeps its other defaults.
        FunctionReportInput in;
        in.point_count = 4;
        in.y = y;
        in.x = x;
        in.linear_term_mode = mode;
        // Only the fits enter the hash, not the report text.
        const FunctionReport rep = BuildFunctionReport(in);
        // shared covers the report's fits for forms 1 to 28.
        for (int form = 1; form <= 28; ++form) Mix(shared, rep.fits[static_cast<std::size_t>(form)]);
      }
    }
  }
  // Both hashes fold in order, so they also pin the order of columns, modes and forms.
  EXPECT_EQ(alone, 0x2c6a15ee114355f1u);
  EXPECT_EQ(shared, 0xba3fa95488b447fdu);
}

}  // namespace
}  // namespace chengheng
