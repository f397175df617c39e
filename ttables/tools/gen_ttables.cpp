// Generator of the Student t reference tables: ttables/pgrid.cpp (the shared p column) and
// ttables/dfN.cpp (one t column per degree of freedom).
//
//   gen_ttables --write DIR [DF ...]     write the files into DIR
//   gen_ttables --compare DIR [DF ...]   compare the generated text with the files in DIR
//
// Without DF all twelve tables are generated. Every quantile is computed with MPFR at 256 bits
// from the regularised incomplete beta function, two-sided p = I_x(df/2, 1/2) with
// x = df / (df + t^2), and then rounded by the table rule. Nothing is written or compared unless
// every check passes: the known rows below, strict monotonicity, and a safe distance of every
// quantile from its rounding midpoint (so the rounding cannot depend on the last bits).
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ttables/tools/known_rows.h"

namespace {

constexpr mpfr_prec_t kPrec = 256;
constexpr int kRows = 942;
const int kAllDf[] = {10, 20, 40, 65, 100, 150, 250, 500, 1000, 5000, 10000, 50000};

// A quantile must lie farther than this from a rounding midpoint, relative to its size. The
// computation is good to far better than 1e-50; the closest row of the tables is near 2e-13.
const double kMinMargin = 1e-30;

class Real {
 public:
  Real() { mpfr_init2(v_, kPrec); mpfr_set_ui(v_, 0, MPFR_RNDN); }
  explicit Real(double d) { mpfr_init2(v_, kPrec); mpfr_set_d(v_, d, MPFR_RNDN); }
  explicit Real(const std::string& dec) {
    mpfr_init2(v_, kPrec);
    if (mpfr_set_str(v_, dec.c_str(), 10, MPFR_RNDN) != 0) {
      std::fprintf(stderr, "bad decimal %s\n", dec.c_str());
      std::exit(1);
    }
  }
  Real(const Real& o) { mpfr_init2(v_, kPrec); mpfr_set(v_, o.v_, MPFR_RNDN); }
  Real& operator=(const Real& o) { mpfr_set(v_, o.v_, MPFR_RNDN); return *this; }
  ~Real() { mpfr_clear(v_); }
  mpfr_ptr get() { return v_; }
  mpfr_srcptr get() const { return v_; }

 private:
  mpfr_t v_;
};

Real operator+(const Real& a, const Real& b) { Real r; mpfr_add(r.get(), a.get(), b.get(), MPFR_RNDN); return r; }
Real operator-(const Real& a, const Real& b) { Real r; mpfr_sub(r.get(), a.get(), b.get(), MPFR_RNDN); return r; }
Real operator*(const Real& a, const Real& b) { Real r; mpfr_mul(r.get(), a.get(), b.get(), MPFR_RNDN); return r; }
Real operator/(const Real& a, const Real& b) { Real r; mpfr_div(r.get(), a.get(), b.get(), MPFR_RNDN); return r; }
Real operator-(const Real& a) { Real r; mpfr_neg(r.get(), a.get(), MPFR_RNDN); return r; }
bool operator<(const Real& a, const Real& b) { return mpfr_less_p(a.get(), b.get()) != 0; }
bool operator>(const Real& a, const Real& b) { return mpfr_greater_p(a.get(), b.get()) != 0; }
Real rlog(const Real& a) { Real r; mpfr_log(r.get(), a.get(), MPFR_RNDN); return r; }
Real rexp(const Real& a) { Real r; mpfr_exp(r.get(), a.get(), MPFR_RNDN); return r; }
Real rabs(const Real& a) { Real r; mpfr_abs(r.get(), a.get(), MPFR_RNDN); return r; }
Real rlngamma(const Real& a) { Real r; mpfr_lngamma(r.get(), a.get(), MPFR_RNDN); return r; }
Real rfloor(const Real& a) { Real r; mpfr_floor(r.get(), a.get()); return r; }
Real powerOfTen(long e) {
  Real r;
  mpfr_ui_pow_ui(r.get(), 10, static_cast<unsigned long>(std::labs(e)), MPFR_RNDN);
  return e < 0 ? Real(1.0) / r : r;
}
double toDouble(const Real& a) { return mpfr_get_d(a.get(), MPFR_RNDN); }

// The p grid as decimal text, rows 0 to 941.
std::vector<std::string> pGridText() {
  static const char* const kMantissa[17] = {"9", "8.5", "8", "7.5", "7", "6.5", "6", "5.5", "5",
                                            "4.5", "4", "3.5", "3", "2.5", "2", "1.5", "1"};
  std::vector<std::string> p = {"-1", "1"};
  for (int k = 1; k <= 50; ++k)
    for (const char* m : kMantissa) p.push_back(std::string(m) + "e-" + std::to_string(k));
  for (int k = 51; k <= 100; ++k) p.push_back("1e-" + std::to_string(k));
  for (int k = 105; k <= 300; k += 5) p.push_back("1e-" + std::to_string(k));
  return p;
}

// Two-sided tail of Student t with df degrees of freedom.
class StudentTail {
 public:
  explicit StudentTail(int df)
      : nu_(static_cast<double>(df)), a_(df / 2.0), b_(0.5),
        lnBeta_(rlngamma(a_) + rlngamma(b_) - rlngamma(a_ + b_)),
        switch_((a_ + Real(1.0)) / (a_ + b_ + Real(2.0))) {
    mpfr_set_ui_2exp(eps_.get(), 1, -240, MPFR_RNDN);
  }

  // p(t) = P(|T| > t).
  Real tail(const Real& t) const {
    const Real t2 = t * t;
    const Real x = nu_ / (nu_ + t2);
    const Real y = t2 / (nu_ + t2);
    const Real front = rexp(a_ * rlog(x) + b_ * rlog(y) - lnBeta_);
    if (x < switch_) return front * continuedFraction(x, a_, b_) / a_;
    return Real(1.0) - front * continuedFraction(y, b_, a_) / b_;
  }

  // Density of T at t; the derivative of the tail is -2 times this.
  Real density(const Real& t) const {
    const Real x = nu_ / (nu_ + t * t);
    return rexp((a_ + b_) * rlog(x) - Real(0.5) * rlog(nu_) - lnBeta_);
  }

 private:
  // Continued fraction of the incomplete beta function (modified Lentz), in place: this loop
  // is where nearly all the time goes.
  Real continuedFraction(const Real& x, const Real& a, const Real& b) const {
    const Real qab = a + b, qap = a + Real(1.0), qam = a - Real(1.0);
    Real c(1.0), d, h, aa, num, den, del;
    mpfr_ptr cp = c.get(), dp = d.get(), hp = h.get(), aap = aa.get(), np = num.get(),
             dnp = den.get(), delp = del.get();
    const auto guard = [](mpfr_ptr v) {
      if (mpfr_cmpabs(v, tiny_.get()) < 0) mpfr_set(v, tiny_.get(), MPFR_RNDN);
    };
    // d = 1 / (1 - qab x / qap)
    mpfr_mul(dp, qab.get(), x.get(), MPFR_RNDN);
    mpfr_div(dp, dp, qap.get(), MPFR_RNDN);
    mpfr_ui_sub(dp, 1, dp, MPFR_RNDN);
    guard(dp);
    mpfr_ui_div(dp, 1, dp, MPFR_RNDN);
    mpfr_set(hp, dp, MPFR_RNDN);
    const auto step = [&]() {  // d = 1 / (1 + aa d), c = 1 + aa / c
      mpfr_mul(dp, aap, dp, MPFR_RNDN);
      mpfr_add_ui(dp, dp, 1, MPFR_RNDN);
      guard(dp);
      mpfr_div(cp, aap, cp, MPFR_RNDN);
      mpfr_add_ui(cp, cp, 1, MPFR_RNDN);
      guard(cp);
      mpfr_ui_div(dp, 1, dp, MPFR_RNDN);
      mpfr_mul(delp, dp, cp, MPFR_RNDN);
      mpfr_mul(hp, hp, delp, MPFR_RNDN);
    };
    for (unsigned long m = 1; m < 1000000; ++m) {
      // aa = m (b - m) x / ((qam + 2m) (a + 2m))
      mpfr_sub_ui(np, b.get(), m, MPFR_RNDN);
      mpfr_mul_ui(np, np, m, MPFR_RNDN);
      mpfr_mul(np, np, x.get(), MPFR_RNDN);
      mpfr_add_ui(dnp, qam.get(), 2 * m, MPFR_RNDN);
      mpfr_add_ui(aap, a.get(), 2 * m, MPFR_RNDN);
      mpfr_mul(dnp, dnp, aap, MPFR_RNDN);
      mpfr_div(aap, np, dnp, MPFR_RNDN);
      step();
      // aa = -(a + m) (qab + m) x / ((a + 2m) (qap + 2m))
      mpfr_add_ui(np, a.get(), m, MPFR_RNDN);
      mpfr_add_ui(aap, qab.get(), m, MPFR_RNDN);
      mpfr_mul(np, np, aap, MPFR_RNDN);
      mpfr_mul(np, np, x.get(), MPFR_RNDN);
      mpfr_neg(np, np, MPFR_RNDN);
      mpfr_add_ui(dnp, a.get(), 2 * m, MPFR_RNDN);
      mpfr_add_ui(aap, qap.get(), 2 * m, MPFR_RNDN);
      mpfr_mul(dnp, dnp, aap, MPFR_RNDN);
      mpfr_div(aap, np, dnp, MPFR_RNDN);
      step();
      mpfr_sub_ui(delp, delp, 1, MPFR_RNDN);
      if (mpfr_cmpabs(delp, eps_.get()) < 0) return h;
    }
    std::fprintf(stderr, "continued fraction did not converge\n");
    std::exit(1);
  }

  static const Real tiny_;
  Real nu_, a_, b_, lnBeta_, switch_, eps_;
};

const Real StudentTail::tiny_("1e-300000");

// The t with tail(t) = p, by Newton's method in log t from a first guess, kept inside the
// bracket (lo, e^80); tail(lo) > p, and e^80 lies beyond every quantile of the tables.
Real quantile(const StudentTail& st, const Real& p, const Real& lo, const Real& guess) {
  const Real lnp = rlog(p);
  Real ulo = rlog(lo), uhi(80.0);
  // Newton converges quadratically: after a step below 2^-110 the error is of order 2^-220.
  Real tol;
  mpfr_set_ui_2exp(tol.get(), 1, -110, MPFR_RNDN);
  Real u = rlog(guess);
  if (!(u > ulo && u < uhi)) u = (ulo + uhi) / Real(2.0);
  for (int it = 0; it < 2000; ++it) {
    const Real t = rexp(u);
    const Real pt = st.tail(t);
    const Real g = rlog(pt) - lnp;
    if (g > Real(0.0)) ulo = u; else uhi = u;
    const Real dg = -(Real(2.0) * st.density(t) * t / pt);
    const Real step = g / dg;
    if (rabs(step) < tol) return rexp(u - step);
    u = u - step;
    if (!(u > ulo && u < uhi)) u = (ulo + uhi) / Real(2.0);
    if (uhi - ulo < tol * tol) return rexp(u);
  }
  std::fprintf(stderr, "quantile search did not converge\n");
  std::exit(1);
}

struct Rounded {
  std::string text;  // decimal text of the held value
  double margin;     // distance of the quantile from the rounding midpoint, relative to its size
};

std::string digitsOf(const Real& integral) {
  char* s = nullptr;
  mpfr_asprintf(&s, "%.0Rf", integral.get());
  std::string r(s);
  mpfr_free_str(s);
  return r;
}

// The table rule: 7 significant digits, except whole numbers from 1e7 to below 1e12.
Rounded roundRule(const Real& q) {
  const Real one(1.0), half(0.5);
  if (!(q < Real(1e7)) && q < Real(1e12)) {
    const Real fl = rfloor(q);
    const Real frac = q - fl;
    const Real held = frac < half ? fl : fl + one;
    return {digitsOf(held), toDouble(rabs(frac - half) / q)};
  }
  long e = static_cast<long>(std::floor(toDouble(rlog(q) / rlog(Real(10.0)))));
  Real scaled = q / powerOfTen(e - 6);
  while (scaled < Real(1e6)) { --e; scaled = q / powerOfTen(e - 6); }
  while (!(scaled < Real(1e7))) { ++e; scaled = q / powerOfTen(e - 6); }
  const Real fl = rfloor(scaled);
  const Real frac = scaled - fl;
  Real held = frac < half ? fl : fl + one;
  const double margin = toDouble(rabs(frac - half) / scaled);
  if (!(held < Real(1e7))) { held = Real(1e6); ++e; }
  std::string d = digitsOf(held);  // seven digits, value d x 10^(e-6)
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  std::string text;
  if (e >= 12 || e < -4) {
    text = d.substr(0, 1);
    if (d.size() > 1) text += "." + d.substr(1);
    char ex[16];
    std::snprintf(ex, sizeof ex, "e%+03ld", e);
    text += ex;
  } else if (e >= 0) {
    const size_t intDigits = static_cast<size_t>(e) + 1;
    if (d.size() <= intDigits) text = d + std::string(intDigits - d.size(), '0');
    else text = d.substr(0, intDigits) + "." + d.substr(intDigits);
  } else {
    text = "0." + std::string(static_cast<size_t>(-e - 1), '0') + d;
  }
  return {text, margin};
}

// Quantiles known to more digits than the table holds: the computed quantile must lie within
// tol of q.
struct KnownQuantile { int df, row; const char* q; const char* tol; };
const KnownQuantile kKnownQuantiles[] = {
    {10, 866, "8691806.68", "0.005"}, {10, 867, "10942336.31", "0.005"},
    {10, 904, "869180668156.17", "0.005"}, {10, 905, "2748590609560.49", "0.005"},
    {20, 925, "410029335826.584", "0.0005"}, {10, 456, "1234.23149998", "5e-9"},
    {40, 930, "8007277.80", "0.005"}, {40, 931, "10677876.56", "0.005"},
    {40, 941, "189882480.25", "0.005"}, {40, 935, "33766410.496", "0.0005"},
    {40, 693, "61.3254150068", "5e-11"}, {65, 202, "8.60172849992", "5e-12"},
    {150, 18, "1.6550755002", "5e-11"}, {150, 200, "7.5709314996", "5e-11"},
    {100, 180, "7.3702035018", "5e-11"},
    // midpoint plus the quoted distance, good to half a unit of its last digit
    {1000, 107, "4.979644500012", "5e-13"}, {500, 275, "8.625513499921", "5e-13"},
    {500, 212, "7.395097500097", "5e-13"}, {5000, 821, "14.85042499911", "5e-12"},
};

struct Table {
  int df;
  std::vector<std::string> text;  // rows 0 to 941
  std::vector<Real> quantile;     // exact quantiles, rows 2 to 941 (0 and 1 unused)
};

bool checkTable(const Table& tb, const std::vector<std::string>& pText, double& closest,
                std::string& closestWhere) {
  bool ok = true;
  for (const KnownRow& k : kKnownRows) {
    if (k.df != tb.df) continue;
    if (std::strtod(k.t, nullptr) != std::strtod(tb.text[k.row].c_str(), nullptr)) {
      std::fprintf(stderr, "df %d row %d: generated %s, known %s\n", tb.df, k.row,
                   tb.text[k.row].c_str(), k.t);
      ok = false;
    }
  }
  for (const KnownQuantile& k : kKnownQuantiles) {
    if (k.df != tb.df) continue;
    if (rabs(tb.quantile[k.row] - Real(std::string(k.q))) > Real(std::string(k.tol))) {
      mpfr_fprintf(stderr, "df %d row %d: quantile %.20Rg, known %s\n", tb.df, k.row,
                   tb.quantile[k.row].get(), k.q);
      ok = false;
    }
  }
  for (int r = 2; r < kRows; ++r) {
    if (!(std::strtod(tb.text[r].c_str(), nullptr) > std::strtod(tb.text[r - 1].c_str(), nullptr))) {
      std::fprintf(stderr, "df %d row %d: t does not rise\n", tb.df, r);
      ok = false;
    }
    const Rounded rd = roundRule(tb.quantile[r]);
    if (rd.margin < closest) {
      closest = rd.margin;
      closestWhere = "df " + std::to_string(tb.df) + " row " + std::to_string(r) + " (p " +
                     pText[r] + ")";
    }
    if (rd.margin < kMinMargin) {
      std::fprintf(stderr, "df %d row %d: quantile too close to a rounding midpoint\n", tb.df, r);
      ok = false;
    }
  }
  return ok;
}

Table buildTable(int df, const std::vector<std::string>& pText) {
  const StudentTail st(df);
  Table tb{df, {"-1", "0"}, std::vector<Real>(kRows)};
  std::vector<Real> lnp(kRows);
  for (int r = 2; r < kRows; ++r) {
    lnp[r] = rlog(Real(pText[r]));
    // Start from the line in (log p, log t) through the two rows before.
    Real guess("0.13");
    if (r == 3) guess = tb.quantile[2] * Real(1.5);
    if (r > 3) {
      const Real u1 = rlog(tb.quantile[r - 1]), u2 = rlog(tb.quantile[r - 2]);
      guess = rexp(u1 + (lnp[r] - lnp[r - 1]) * (u1 - u2) / (lnp[r - 1] - lnp[r - 2]));
    }
    const Real lo = r == 2 ? Real("0.01") : tb.quantile[r - 1];
    tb.quantile[r] = quantile(st, Real(pText[r]), lo, guess);
    tb.text.push_back(roundRule(tb.quantile[r]).text);
  }
  return tb;
}

std::string join(const std::vector<std::string>& values) {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    out += (r % 8 == 0) ? "    " : " ";
    out += values[r] + ",";
    if (r % 8 == 7 || r == kRows - 1) out += "\n";
  }
  return out;
}

const char* const kBanner =
    "// Generated by ttables/tools/gen_ttables.cpp (run it with --write ttables); do not edit.\n";

std::string pGridSource(const std::vector<std::string>& pText) {
  return std::string(kBanner) +
         "// The p column shared by all twelve tables: each value the double nearest to its\n"
         "// decimal.\n"
         "#include \"ttables/tablerule.h\"\n\n"
         "const double kPGrid[kTableRows] = {\n" +
         join(pText) + "};\n";
}

std::string tableSource(const Table& tb) {
  const std::string n = std::to_string(tb.df);
  return std::string(kBanner) + "// Student t reference table for " + n +
         " degrees of freedom: the t column.\n"
         "#include \"app/globals.h\"\n"
         "#include \"ttables/tablerule.h\"\n"
         "#include \"ttables/ttables.h\"\n\n"
         "namespace {\n\n"
         "const double kT[kTableRows] = {\n" +
         join(tb.text) + "};\n\n}  // namespace\n\nvoid df" + n + "() { appendTable(p" + n +
         ", t" + n + ", kT); }\n";
}

bool emit(bool write, const std::string& path, const std::string& text) {
  if (write) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) { std::fprintf(stderr, "cannot write %s\n", path.c_str()); return false; }
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream held;
  held << in.rdbuf();
  if (!in || held.str() != text) {
    std::fprintf(stderr, "%s differs from the generated text\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "--write") != 0 && std::strcmp(argv[1], "--compare") != 0)) {
    std::fprintf(stderr, "usage: gen_ttables --write|--compare DIR [DF ...]\n");
    return 2;
  }
  const bool write = std::strcmp(argv[1], "--write") == 0;
  const std::string dir = argv[2];
  std::vector<int> dfs;
  for (int i = 3; i < argc; ++i) {
    const int df = std::atoi(argv[i]);
    bool known = false;
    for (int k : kAllDf) known = known || k == df;
    if (!known) { std::fprintf(stderr, "no table for %s df\n", argv[i]); return 2; }
    dfs.push_back(df);
  }
  if (dfs.empty()) dfs.assign(std::begin(kAllDf), std::end(kAllDf));

  const std::vector<std::string> pText = pGridText();
  bool ok = static_cast<int>(pText.size()) == kRows;
  std::vector<Table> tables;
  double closest = 1.0;
  std::string closestWhere;
  for (int df : dfs) {
    tables.push_back(buildTable(df, pText));
    ok = checkTable(tables.back(), pText, closest, closestWhere) && ok;
  }
  if (!ok) { std::fprintf(stderr, "checks failed; nothing %s\n", write ? "written" : "compared"); return 1; }
  std::printf("closest to a rounding midpoint: %s, relative distance %.3g\n",
              closestWhere.c_str(), closest);

  ok = emit(write, dir + "/pgrid.cpp", pGridSource(pText));
  for (const Table& tb : tables)
    ok = emit(write, dir + "/df" + std::to_string(tb.df) + ".cpp", tableSource(tb)) && ok;
  return ok ? 0 : 1;
}
