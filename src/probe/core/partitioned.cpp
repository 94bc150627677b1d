/*
 * Finds what every order of adding the threads' partial sums gives. The values are summed once
 * into one partial a thread; a recursive walk then adds those partials to a shared sum in each
 * order and records the bits of each final sum. Sorting the bits turns equal results into runs,
 * whose lengths are the counts of orders. The unit's mode must be in force from the first addition
 * to the last, so it is set before the search starts.
 */
#include "core/partitioned.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "arith/xmm_ops.h"
#include "core/unit_scope.h"

namespace probe {
namespace {

// Every order of arrival, depth first: the shared sum after the threads
// taken so far, so that orders with a common start share its additions.
template <class Unit>
class arrival_search {
    using value = typename Unit::value;

public:
    explicit arrival_search(std::vector<value> partials) : partials_(std::move(partials)) {}

    // Each order's result, as bits.
    std::vector<std::uint64_t> run() {
        // found_ is moved out, so an object serves for one run.
        visit(Unit::from(0.0), 0);
        return std::move(found_);
    }

private:
    // Bit t of `taken` marks thread t's partial as already added. Three partials need 3 + 6 + 6 =
    // 15 additions this way, against 18 for six separate orders.
    void visit(value shared, std::uint32_t taken) {
        if (std::popcount(taken) == static_cast<int>(partials_.size())) {
            found_.push_back(std::bit_cast<std::uint64_t>(static_cast<double>(shared)));
            return;
        }
        for (std::size_t t = 0; t < partials_.size(); ++t) {
            if ((taken >> t & 1U) != 0) continue;
            visit(Unit::add(shared, partials_[t]), taken | 1U << t);
        }
    }

    std::vector<value> partials_;
    std::vector<std::uint64_t> found_;
};

template <class Unit>
arrivals search(const configuration& config, std::span<const double> arranged) {
    openmp_state<Unit> state(config.threads, arranged.size());
    state.add(arranged);
    arrivals out;
    // The walk's first complete order takes threads 0, 1, 2 and so on, so this result is also
    // among those found.
    out.thread_order = static_cast<double>(state.result());
    out.total = 1;
    for (unsigned t = 2; t <= config.threads; ++t) out.total *= t;
    std::vector<std::uint64_t> found = arrival_search<Unit>(state.partials()).run();
    std::sort(found.begin(), found.end());
    for (std::size_t i = 0; i < found.size();) {
        std::size_t j = i;
        while (j < found.size() && found[j] == found[i]) ++j;
        out.results.push_back({std::bit_cast<double>(found[i]), j - i});
        i = j;
    }
    // A plain < on NaNs would not be a valid ordering for std::sort, so NaNs go last and count as
    // equivalent.
    std::sort(out.results.begin(), out.results.end(),
              [](const arrival_result& a, const arrival_result& b) {
                  if (std::isnan(a.value) || std::isnan(b.value))
                      return !std::isnan(a.value) && std::isnan(b.value);
                  return a.value < b.value;
              });
    return out;
}

}  // namespace

arrivals arrivals_of(const configuration& config, std::span<const double> arranged) {
    const unit_facts& unit = facts_of(config.unit);
    // cppcheck-suppress unreadVariable
    const unit_scope scope(unit);  // the unit's MXCSR mode while it sums
    return unit.kernel == kernel_kind::sse2_binary32 ? search<xmm::binary32>(config, arranged)
                                                     : search<xmm::binary64>(config, arranged);
}

}  // namespace probe
