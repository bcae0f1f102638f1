// Branching priorities of the host, scaled into 1 to 1000 and handed to the
// CBC model that the driver runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "LinkSession.h"

namespace {
std::atomic<bool> failNextAllocation{false};
}

namespace {

using standin::Bare;
using standin::HostModel;
using standin::kInf;

const double kInfinity = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Priorities of the integer columns of the model the driver was given.
std::vector<int> driverPriorities;

int RecordPriorities(int, const char**, CbcModel& model) {
    if (model.numberObjects() == 0) model.findIntegers(false);
    driverPriorities.clear();
    for (int k = 0; k < model.numberIntegers(); ++k) driverPriorities.push_back(model.priority(k));
    return 0;
}

struct PriorityCase {
    const char* name;
    std::vector<double> priorities;
    std::vector<bool> integer;
    bool relaxed;
    std::vector<int> expected;  // one per integer column the run holds
};

void PrintTo(const PriorityCase& c, std::ostream* out) { *out << c.name; }

class Priorities : public ::testing::TestWithParam<PriorityCase> {};

// One row over all columns, so that every column is part of the model.
HostModel Model(const PriorityCase& c) {
    HostModel model;
    const int32_t row = model.AddRow(-kInf, 10);
    for (size_t j = 0; j < c.priorities.size(); ++j) {
        model.AddColumn(0, 5, -1, {{row, 1}}, c.integer[j]);
        model.priority[j] = c.priorities[j];
    }
    model.relaxed = c.relaxed;
    return model;
}

TEST_P(Priorities, ScaledIntoOneToAThousand) {
    const PriorityCase& c = GetParam();
    Bare bare(Model(c));
    bare.instance->runDriver = &RecordPriorities;
    driverPriorities.clear();
    bare.Solve(1);
    EXPECT_EQ(driverPriorities, c.expected);
    EXPECT_TRUE(bare.program.liveBlocks.empty());
    // Read once per full load, after the model's own retrievals.
    const std::vector<int32_t> modes = bare.program.prepareModes;
    EXPECT_EQ(modes.back(), c.relaxed ? 2 : 4);
}

INSTANTIATE_TEST_SUITE_P(
    Host, Priorities,
    ::testing::Values(
        PriorityCase{"SpreadAndNone", {1, 2, 3, 0}, {true, true, true, true}, false,
                     {1, 500, 1000, 1000}},
        PriorityCase{"TwoValues", {1, 2}, {true, true}, false, {1, 1000}},
        PriorityCase{"NegativeCountsAsNone", {-4, 2, 6}, {true, true, true}, false,
                     {1000, 1, 1000}},
        PriorityCase{"ContinuousColumnsTakeNoPart", {1, 50, 3}, {true, false, true}, false,
                     {1, 1000}},
        PriorityCase{"OneValueRanksFirst", {4, 4, 0}, {true, true, true}, false, {1, 1, 1000}},
        // Nothing passed: CBC keeps its own priority for every column.
        PriorityCase{"NoPositivePriority", {0, -1}, {true, true}, false, {1000, 1000}},
        // A relaxed model holds no integer columns and reads no priorities.
        PriorityCase{"RelaxedModel", {1, 2}, {true, true}, true, {}},
        // Host values at the ends of the doubles stay in 1 to 1000.
        PriorityCase{"InfinityIsTheLargest", {1, kInfinity, 2}, {true, true, true}, false,
                     {1, 1000, 1}},
        PriorityCase{"OnlyInfinity", {kInfinity, kInfinity}, {true, true}, false, {1000, 1000}},
        PriorityCase{"NaNCountsAsNone", {kNaN, 2, 3}, {true, true, true}, false,
                     {1000, 1, 1000}},
        PriorityCase{"NearTheLargestDouble", {1, 1e308, 1.7e308}, {true, true, true}, false,
                     {1, 588, 1000}},
        PriorityCase{"TinyAndHuge", {1e-300, 1e300}, {true, true}, false, {1, 1000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrioritiesRetrieval, ShortAnswerFailsTheRequest) {
    const PriorityCase c{"", {1, 2}, {true, true}, false, {}};
    Bare bare(Model(c));
    bare.instance->runDriver = &RecordPriorities;
    bare.program.shortPriorities = true;
    bare.program.integerChanges = {{-5, 1}};
    driverPriorities = {-1};
    const standin::SolveOutcome out = bare.Solve(1);
    standin::ExpectFailedRequest(out);
    EXPECT_TRUE(bare.host.Received("CBC error: Retrieving branching priorities failed\n"));
    EXPECT_EQ(driverPriorities, std::vector<int>{-1}) << "no run";
    EXPECT_TRUE(bare.program.liveBlocks.empty());
}

TEST(PrioritiesMemory, BadAllocFailsTheRequestWithTheMemoryText) {
    const PriorityCase c{"", {1, 2}, {true, true}, false, {}};
    Bare bare(Model(c));
    bare.instance->runDriver = &RecordPriorities;
    // The link's next allocation, after the retrieval, fails.
    bare.program.afterPriorities = [] { failNextAllocation = true; };
    bare.program.integerChanges = {{-5, 1}};
    driverPriorities = {-1};
    const standin::SolveOutcome out = bare.Solve(1);
    EXPECT_FALSE(failNextAllocation) << "the link allocated nothing after the retrieval";
    standin::ExpectFailedRequest(out);
    EXPECT_TRUE(bare.host.Received(
        "CBC error: Not enough memory for setting branching priorities\n"
        "Required amount of memory: 32 bytes\n"));
    EXPECT_EQ(driverPriorities, std::vector<int>{-1}) << "no run";
    EXPECT_TRUE(bare.program.liveBlocks.empty());
}

}  // namespace

// The next operator new throws once armed. Kept out of line: the pairing of
// malloc and free is the replacement's own.
__attribute__((noinline)) void* operator new(std::size_t size) {
    if (failNextAllocation.exchange(false)) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* memory) noexcept { std::free(memory); }
__attribute__((noinline)) void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
