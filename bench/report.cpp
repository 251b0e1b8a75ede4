/*
 * Turns the medians of a finished benchmark run into printed tables, and the kernel timings into
 * C++ initialiser rows that can be pasted back into the cost table. The frame table looks its
 * figures up by key, while the sweep and cost tables read a vector that runs parallel to their
 * cases, so index i must mean the same case in both. A median of zero stands for a benchmark that
 * did not run, and such entries are left out of the rows and rankings. Nothing is timed here and
 * no state is kept between calls; the benchmark names built here are what tie a core case to its
 * result.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "core/kernels/cost.h"
#include "core/kernels/levels.h"

namespace vwbench {

namespace {

void printRow(const Medians& medians, const Size& size, const std::string& factor, bool alpha) {
    // A missing key gives 0, which the row treats as "not measured" instead of failing.
    auto at = [&](const std::string& f, Work w) {
        auto it = medians.find({size.name, f, alpha, w});
        return it == medians.end() ? 0.0 : it->second;
    };
    // The memcpy timed beside this row, so that both saw the same machine.
    const double module = at(factor, Work::Module), copy = at(factor, Work::Memcpy),
                 scalar = at(factor, Work::Scalar);
    // A row needs the module's time; a missing memcpy or scalar time only prints 0.00 or 0.0 in
    // its ratio column. Fixed factors show 0.0 for scalar, since only the walk has scalar
    // benchmarks registered.
    if (module <= 0.0) return;
    // Four bytes a pixel, each counted once: a 1920x1080 frame is 8,294,400 bytes, so 2 ms gives
    // about 4.15 GB/s.
    const double bytes = static_cast<double>(size.width) * size.height * 4;
    std::printf("%-10s %-28s %-6s %12.3f %8.2f %10.3f %9.2f %10.1f\n", size.name,
                factor.empty() ? "walk of a 2 s fade" : factor.c_str(), alpha ? "alpha" : "colour",
                module * 1e3, bytes / module / 1e9, copy * 1e3, copy > 0 ? module / copy : 0.0,
                scalar > 0 ? scalar / module : 0.0);
}

const char* modeName(bool alpha) { return alpha ? "alpha" : "colour"; }

// Time relative to the memcpy, so 3 ms beside 2 ms is 1.50. Without a memcpy time it is 0, which
// sorts last in the sweep and shows as a dash in the cost table.
double ratio(const Workload::Pair& p) { return p.memcpy > 0.0 ? p.module / p.memcpy : 0.0; }

// The patch count or shift is added to the kind's name because it selects a different cost slot; a
// lookup with shift 0 keeps the bare name.
std::string kindText(const veilwash::FadePlan& plan) {
    std::string text = veilwash::planKindName(plan.kind);
    if (plan.kind == veilwash::PlanKind::ScalePatched) text += " " + std::to_string(plan.patches);
    if (plan.kind == veilwash::PlanKind::ScaleLookupPatched && plan.lookupShift > 0) {
        text += " >> " + std::to_string(plan.lookupShift);
    }
    return text;
}

}  // namespace

void printTable(const Medians& medians) {
    std::printf("\nmedian of a frame, single thread, %u hardware threads\n",
                std::thread::hardware_concurrency());
    std::printf("%-10s %-28s %-6s %12s %8s %10s %9s %10s\n", "frame", "factor", "mode",
                "veilwash ms", "GB/s", "memcpy ms", "x memcpy", "x faster than scalar");
    for (const Size& size : kSizes) {
        for (bool alpha : {false, true}) printRow(medians, size, "", alpha);
    }
    double worst = 0.0;
    std::string worstName;
    for (const Fixed& fixed : kFixed) {
        for (bool alpha : {false, true}) {
            printRow(medians, fixedSize(), fixed.name, alpha);
            const auto it = medians.find({fixedSize().name, fixed.name, alpha, Work::Module});
            const auto copy = medians.find({fixedSize().name, fixed.name, alpha, Work::Memcpy});
            // The division relies on the caller storing only medians above zero, as the
            // benchmark's main does.
            if (it != medians.end() && copy != medians.end() && it->second / copy->second > worst) {
                worst = it->second / copy->second;
                worstName = std::string(fixed.name) + ", " + modeName(alpha);
            }
        }
    }
    if (worst > 0.0) {
        std::printf("worst fixed factor at %s: %s, %.2f x memcpy\n", fixedSize().name,
                    worstName.c_str(), worst);
    }
    // These copy rows come after the worst-factor line and take no part in it.
    for (const Size& size : kCopySizes) printRow(medians, size, kCopy.name, false);
}

// Used both to register a benchmark and to find its median afterwards, so it must give the same
// text each time and differ between cases. Seventeen significant digits tell any two doubles
// apart: 0.1 becomes 0.10000000000000001.
std::string coreName(const char* section, const CoreCase& c) {
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.17g", c.factor);
    return std::string(section) + "/" + levelName(c.plan.level) + "/" + modeName(c.plan.alphaOnly) +
           "/" + factor + "/" + kindText(c.plan);
}

void printSweep(const std::vector<CoreCase>& cases, const std::vector<Workload::Pair>& medians) {
    std::printf(
        "\nthe sweep: k/n and 1 - k/n for every n up to 255 (%zu factors), at %s,\n"
        "one factor for each kind and patch count, through the fade core held to each\n"
        "level; slowest first\n",
        sweptFactors().size(), fixedSize().name);
    std::printf("%-6s %-6s %-22s %-20s %8s %10s %10s %9s\n", "level", "mode", "factor", "kind",
                "factors", "core ms", "memcpy ms", "x memcpy");
    for (veilwash::Simd simd : levels()) {
        // Indices are sorted instead of the cases, so each case stays matched with its median.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].plan.level == simd && medians[i].module > 0.0) order.push_back(i);
        }
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return ratio(medians[a]) > ratio(medians[b]);
        });
        for (std::size_t i : order) {
            const CoreCase& c = cases[i];
            std::printf("%-6s %-6s %-22.17g %-20s %8d %10.3f %10.3f %9.2f\n", levelName(simd),
                        modeName(c.plan.alphaOnly), c.factor, kindText(c.plan).c_str(), c.factors,
                        medians[i].module * 1e3, medians[i].memcpy * 1e3, ratio(medians[i]));
        }
        // After the descending sort the front is the slowest case; a level with no results has no
        // front to read.
        if (!order.empty()) {
            const CoreCase& w = cases[order.front()];
            std::printf("worst swept factor at %s: %.17g, %s, %s, %.2f x memcpy\n", levelName(simd),
                        w.factor, modeName(w.plan.alphaOnly), kindText(w.plan).c_str(),
                        ratio(medians[order.front()]));
        }
    }
}

namespace {

// One mode's costs as cost.cpp spells them: the kinds the level runs.
void printCostsCpp(const veilwash::KernelCosts& k, const veilwash::Level& level, const char* end) {
    std::printf("     {%.2f", k.table);
    if (level.scale != nullptr) {
        std::printf(", {");
        // Slot 0 is the plain scale and slot p the scale with p patches, hence kMaxPatches + 1
        // values.
        for (int p = 0; p <= veilwash::FadePlan::kMaxPatches; ++p) {
            std::printf(p > 0 ? ", %.2f" : "%.2f", k.patched[p]);
        }
        std::printf("}");
    }
    if (level.lookup != nullptr) {
        std::printf(", {%.2f, %.2f}, %.2f", k.lookupPatched[0], k.lookupPatched[1], k.roundedUp);
    }
    std::printf("}%s\n", end);
}

}  // namespace

void printCosts(const std::vector<CoreCase>& cases, const std::vector<Workload::Pair>& medians) {
    std::printf("\nkernel costs at %s, x memcpy: what cost.cpp holds, then this run\n",
                fixedSize().name);
    std::printf("%-6s %-6s %-5s", "level", "mode", "");
    std::printf(" %5s", "scale");
    for (int p = 1; p <= veilwash::FadePlan::kMaxPatches; ++p) std::printf("   p%-2d", p);
    std::printf(" %6s %6s %6s %6s\n", "r.up", "table", "lookup", "lk.>>");
    const auto cell = [](double v) {
        // Zero, and anything from kNeverRuns up, prints as a dash of the same width, keeping the
        // columns aligned.
        if (v > 0.0 && v < veilwash::kNeverRuns) {
            std::printf(" %5.2f", v);
        } else {
            std::printf(" %5s", "-");
        }
    };
    // Each level's rows: what this run measured, what cost.cpp holds for the
    // levels this processor lacks.
    std::vector<veilwash::LevelCosts> rows;
    for (const veilwash::Level& level : veilwash::kLevels) {
        // The row starts from the held costs, so a kind that was not timed keeps its held value in
        // the emitted rows.
        veilwash::LevelCosts row{level.id, veilwash::kernelCosts(level.id, false),
                                 veilwash::kernelCosts(level.id, true)};
        for (bool alpha : {false, true}) {
            // This has to be a copy: run refers into row, and the measurements below overwrite it
            // before both are printed.
            const veilwash::KernelCosts held = alpha ? row.alpha : row.colour;
            veilwash::KernelCosts& run = alpha ? row.alpha : row.colour;
            bool measured = false;
            for (std::size_t i = 0; i < cases.size(); ++i) {
                const CoreCase& c = cases[i];
                if (c.plan.level != level.id || c.plan.alphaOnly != alpha ||
                    medians[i].module <= 0.0)
                    continue;
                measured = true;
                // Each plan kind writes its own slot. If two cases share a slot, the later one
                // stands.
                switch (c.plan.kind) {
                case veilwash::PlanKind::Scale:
                    run.patched[0] = ratio(medians[i]);
                    break;
                case veilwash::PlanKind::ScalePatched:
                    run.patched[c.plan.patches] = ratio(medians[i]);
                    break;
                case veilwash::PlanKind::ScaleLookupPatched:
                    run.lookupPatched[veilwash::lookupCostIndex(c.plan.lookupShift)] =
                        ratio(medians[i]);
                    break;
                case veilwash::PlanKind::ScaleRoundedUp:
                    run.roundedUp = ratio(medians[i]);
                    break;
                case veilwash::PlanKind::Table:
                    run.table = ratio(medians[i]);
                    break;
                // A plain copy has no slot in the kernel costs.
                case veilwash::PlanKind::Copy:
                    break;
                }
            }
            // Skips only the printed held and run lines; the row itself is still appended below
            // with its held costs.
            if (!measured) continue;
            const veilwash::KernelCosts* both[] = {&held, &run};
            for (const veilwash::KernelCosts* k : both) {
                std::printf("%-6s %-6s %-5s", level.name, modeName(alpha),
                            k == &held ? "held" : "run");
                for (double v : k->patched) cell(v);
                // The extra space widens the next cell from six characters to the seven of its
                // heading.
                std::printf(" ");
                cell(k->roundedUp);
                std::printf(" ");
                cell(k->table);
                for (double v : k->lookupPatched) {
                    std::printf(" ");
                    cell(v);
                }
                std::printf("\n");
            }
        }
        rows.push_back(row);
    }
    // The kinds a level has no loop for were never timed, and have no cost.
#if defined(__i386__)
    const char* section = "#if defined(__i386__)";
#elif VEILWASH_X86
    const char* section = "#elif VEILWASH_X86";
#else
    const char* section = "#else";
#endif
    // The section is chosen by the preprocessor, so it names the branch this program was itself
    // built under.
    std::printf("\ncost rows for cost.cpp, its section \"%s\":\n", section);
    std::printf("constexpr LevelCosts kCostRows[] = {\n");
    for (const veilwash::LevelCosts& row : rows) {
        const veilwash::Level& level = veilwash::levelOf(row.level);
        std::printf("    {Simd::%s,\n", level.enumerator);
        printCostsCpp(row.colour, level, ",");
        // The alpha costs come second and their ending also closes the brace opened for the level.
        printCostsCpp(row.alpha, level, "},");
    }
    std::printf("};\n");
}

}  // namespace vwbench
