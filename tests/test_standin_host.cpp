// Guards for the stand-in host that the other suites build on: its readers
// must give the model the COIN-OR readers see, its retrievals and its ledger
// must behave as the fault injections promise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <CoinMpsIO.hpp>
#include <CoinPackedMatrix.hpp>

#include "StandInHost.h"

namespace {

using standin::HostModel;
using standin::Program;

// A directory of its own for fixture files, removed afterwards.
class TempDirectory {
public:
    // mkdtemp writes the final name over the X's, so `pattern` has to be a writable array and not
    // a pointer to a literal. The pointer it returns points into that array, which is why the name
    // is copied to `path` before the constructor ends.
    TempDirectory() {
        char pattern[] = "/tmp/standin-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) throw std::runtime_error("mkdtemp failed");
        path = made;
    }
    // rmdir removes only an empty directory, so the files go first. Only files made through Write
    // are on the list; a test that puts a file there by another way leaves both file and directory
    // behind.
    ~TempDirectory() {
        for (const auto& file : files) std::remove(file.c_str());
        rmdir(path.c_str());
    }
    // The temporary stream is closed at the end of its statement, so the text is on disk before
    // the caller hands the returned path to a reader.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string file = path + "/" + name;
        std::ofstream(file) << text;
        files.push_back(file);
        return file;
    }

private:
    std::string path;
    std::vector<std::string> files;
};

TEST(HostModelReaders, MpsFilesGiveWhatCoinMpsIOReads) {
    for (const char* name : {"p0033.mps", "exmip1.mps"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(KELVO_SAMPLE_DIR) + "/" + name;
        const HostModel model = HostModel::FromMps(path);
        CoinMpsIO reader;
        reader.messageHandler()->setLogLevel(0);
        // An ASSERT, because everything below reads arrays that are filled only by a successful
        // read; 0 means that the reader met no errors.
        ASSERT_EQ(reader.readMps(path.c_str(), ""), 0);
        const double infinity = reader.getInfinity();
        // CoinMpsIO marks a missing bound with its own infinity, the model with 1e30. The lambda
        // turns the first into the second, sign included, and leaves finite bounds alone. Only
        // bounds go through it; costs and matrix values are compared as they are.
        auto host = [&](double value) {
            return value >= infinity ? 1e30 : value <= -infinity ? -1e30 : value;
        };

        // The loops below index both sides by these counts, so a mismatch must end the test here
        // instead of reading past an array.
        ASSERT_EQ(model.NumColumns(), reader.getNumCols());
        ASSERT_EQ(model.NumRows(), reader.getNumRows());
        ASSERT_EQ(model.NumNonzeros(), reader.getNumElements());
        EXPECT_EQ(model.objectiveSense, -1);
        // This holds for each sample in the list above, so a sample without integer columns can't
        // be added without changing this line.
        EXPECT_EQ(model.HasIntegers(), true);
        for (int j = 0; j < model.NumColumns(); ++j) {
            EXPECT_EQ(model.columnLower[j], host(reader.getColLower()[j])) << "column " << j;
            EXPECT_EQ(model.columnUpper[j], host(reader.getColUpper()[j])) << "column " << j;
            EXPECT_EQ(model.objective[j], reader.getObjCoefficients()[j]) << "column " << j;
            // The flags are a bit set, so the integer bit is masked out first; the parentheses are
            // needed because != binds tighter than &.
            EXPECT_EQ((model.columnFlags[j] & kelvo::kColumnInteger) != 0, reader.isInteger(j));
            EXPECT_EQ(model.columnNames[j], reader.columnName(j));
        }
        for (int i = 0; i < model.NumRows(); ++i) {
            EXPECT_EQ(model.rowLower[i], host(reader.getRowLower()[i])) << "row " << i;
            EXPECT_EQ(model.rowUpper[i], host(reader.getRowUpper()[i])) << "row " << i;
        }
        const CoinPackedMatrix* byColumn = reader.getMatrixByCol();
        for (int j = 0; j < model.NumColumns(); ++j) {
            // A CoinPackedMatrix may keep gaps between its columns, so the length is read from its
            // own array and not taken from two neighbouring starts. The model's columns lie back
            // to back: there the difference of two starts is the length.
            const int length = byColumn->getVectorLengths()[j];
            ASSERT_EQ(model.columnStarts[j + 1] - model.columnStarts[j], length);
            const CoinBigIndex start = byColumn->getVectorStarts()[j];
            for (int k = 0; k < length; ++k) {
                // Entries are compared position by position, so the order of the rows within a
                // column has to match as well, not just the set of entries.
                EXPECT_EQ(model.rowIndices[model.columnStarts[j] + k],
                          byColumn->getIndices()[start + k]);
                EXPECT_EQ(model.values[model.columnStarts[j] + k],
                          byColumn->getElements()[start + k]);
            }
        }
    }
}

TEST(HostModelReaders, ObjectiveConstantSenseAndInfiniteRows) {
    // The directory must outlive every read below; its destructor deletes the three files when the
    // test ends, also after a failed ASSERT.
    TempDirectory directory;
    const std::string mps = directory.Write("offset.mps",
                                            "NAME          OFFSET\n"
                                            "ROWS\n"
                                            " N  COST\n"
                                            " G  R1\n"
                                            "COLUMNS\n"
                                            "    X         COST      1.0   R1        1.0\n"
                                            "RHS\n"
                                            "    RHS       COST      5.0   R1        4.0\n"
                                            "ENDATA\n");
    // The constant 3 stands in the objective row. Only y is under Generals and has a bound, so the
    // second entry of the flags and of the upper bounds differs from the first.
    const std::string minimise = directory.Write("minimise.lp",
                                                 "Minimize\n obj: x + 2 y + 3\n"
                                                 "Subject To\n r1: x + y >= 1\n"
                                                 "Bounds\n y <= 10\nGenerals\n y\nEnd\n");
    const std::string maximise = directory.Write("maximise.lp",
                                                 "Maximize\n obj: 2 x - 3\n"
                                                 "Subject To\n r1: x <= 4\nEnd\n");

    // The objective row's right-hand side 5 is the constant -5.
    const HostModel fromMps = HostModel::FromFile(mps);
    EXPECT_EQ(fromMps.objectiveConstant, -5.0);
    // Sense -1 is minimise and 1 is maximise. The MPS text states no sense and is read as a
    // minimisation.
    EXPECT_EQ(fromMps.objectiveSense, -1);
    // A G row turns its right-hand side 4 into the lower side and leaves the upper one infinite. X
    // has no BOUNDS entry, so its upper bound is infinite too.
    EXPECT_EQ(fromMps.rowLower[0], 4.0);
    EXPECT_EQ(fromMps.rowUpper[0], 1e30);
    EXPECT_EQ(fromMps.columnUpper[0], 1e30);

    const HostModel fromLp = HostModel::FromFile(minimise);
    EXPECT_EQ(fromLp.objectiveConstant, 3.0);
    EXPECT_EQ(fromLp.objectiveSense, -1);
    EXPECT_EQ(fromLp.objective, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(fromLp.columnFlags, (std::vector<int32_t>{0, kelvo::kColumnInteger}));
    EXPECT_EQ(fromLp.columnUpper, (std::vector<double>{1e30, 10.0}));
    EXPECT_EQ(fromLp.rowLower[0], 1.0);
    EXPECT_EQ(fromLp.rowUpper[0], 1e30);

    // A maximisation keeps its own coefficients and constant.
    const HostModel fromMax = HostModel::FromFile(maximise);
    EXPECT_EQ(fromMax.objectiveSense, 1);
    EXPECT_EQ(fromMax.objective, (std::vector<double>{2.0}));
    EXPECT_EQ(fromMax.objectiveConstant, -3.0);
    // The mirror case: `x <= 4` has no lower side, which must come out as -1e30.
    EXPECT_EQ(fromMax.rowLower[0], -1e30);

    // One path for each file format, since both have to report an unreadable file by the same
    // exception type.
    EXPECT_THROW(HostModel::FromFile("/nonexistent/model.mps"), std::runtime_error);
    EXPECT_THROW(HostModel::FromFile("/nonexistent/model.lp"), std::runtime_error);
}

// The bundled example states its optimum; the stated solution must reach it
// with the objective constant and satisfy every row.
TEST(HostModelReaders, ExampleModelReachesItsStatedOptimum) {
    const HostModel model = HostModel::FromMps(std::string(KELVO_EXAMPLES_DIR) + "/small_mip.mps");
    EXPECT_EQ(model.objectiveConstant, 100.0);
    std::map<std::string, double> solution = {{"Y2", 1},  {"Y3", 1},  {"M3", 2},  {"X22", 25},
                                              {"X31", 20}, {"X33", 15}, {"X34", 30}};
    std::vector<double> x(static_cast<size_t>(model.NumColumns()), 0.0);
    // The map's operator[] inserts 0.0 for a name it doesn't hold, so every column that the
    // solution leaves out is at zero. For the same reason the map can't be const.
    for (int j = 0; j < model.NumColumns(); ++j) x[j] = solution[model.columnNames[j]];
    // The sum starts from the constant 100, so the columns have to contribute 570 to reach 670.
    double objective = model.objectiveConstant;
    std::vector<double> activity(static_cast<size_t>(model.NumRows()), 0.0);
    for (int j = 0; j < model.NumColumns(); ++j) {
        objective += model.objective[j] * x[j];
        EXPECT_GE(x[j], model.columnLower[j]);
        EXPECT_LE(x[j], model.columnUpper[j]);
        // The matrix is stored by column, so a row's activity is complete only after the last
        // column; the row checks therefore wait for a loop of their own.
        for (int k = model.columnStarts[j]; k < model.columnStarts[j + 1]; ++k)
            activity[model.rowIndices[k]] += model.values[k] * x[j];
    }
    EXPECT_DOUBLE_EQ(objective, 670.0);
    for (int i = 0; i < model.NumRows(); ++i) {
        EXPECT_GE(activity[i], model.rowLower[i] - 1e-9) << model.rowNames[i];
        EXPECT_LE(activity[i], model.rowUpper[i] + 1e-9) << model.rowNames[i];
    }
}

// Two columns, two rows, three non-zeros; column 1 is integer.
HostModel TinyModel() {
    // Rows come before columns because a column's entries name their rows by index. The matrix has
    // 1 and 2 in column 0 and 7 at row 1 of column 1. The basic bit on column 0 gives the two
    // columns different flags, so swapped deliveries would show.
    HostModel model;
    model.AddRow(1.0, 1e30, "a");
    model.AddRow(-1e30, 4.0, "b");
    model.AddColumn(0.0, 10.0, 3.0, {{0, 1.0}, {1, 2.0}});
    model.AddColumn(-1.0, 5.0, -2.0, {{1, 7.0}}, true);
    model.columnFlags[0] |= kelvo::kColumnBasic;
    return model;
}

// The host's edits give the model that building it afresh gives: deleted
// rows leave their columns' entries, later rows and columns move up, a zero
// element goes and a new one lands in its column.
TEST(HostModelEdits, GiveTheModelBuiltAfresh) {
    // Before the edits the element at row r, column j is 1 + 3r + j, so row 0 holds 1, 2, 3 and
    // row 2 holds 7, 8, 9. Without row 1 and column 0 there remain 2 and 8 in the first column, 3
    // and 9 in the second. The SetElement calls use these new positions.
    HostModel edited;
    for (int i = 0; i < 3; ++i) edited.AddRow(i, 10.0 + i);
    for (int j = 0; j < 3; ++j)
        edited.AddColumn(0.0, 1.0 + j, j, {{0, 1.0 + j}, {1, 4.0 + j}, {2, 7.0 + j}}, j == 2);
    edited.DeleteRows({1});
    edited.DeleteColumns({0});
    edited.SetElement(0, 0, 0.0);   // drops 2 at row 0 of the old column 1
    edited.SetElement(1, 0, 5.5);   // changes 8 at the old row 2
    edited.SetElement(0, 1, 0.0);
    edited.SetElement(0, 1, -1.0);  // back, at the end of its column

    HostModel fresh;
    fresh.AddRow(0, 10.0);
    fresh.AddRow(2, 12.0);
    fresh.AddColumn(0.0, 2.0, 1.0, {{1, 5.5}});
    // The entry for row 0 stands after the one for row 1, because the edited model appended it
    // again; rowIndices and values are compared in stored order.
    fresh.AddColumn(0.0, 3.0, 2.0, {{1, 9.0}, {0, -1.0}}, true);

    EXPECT_EQ(edited.rowLower, fresh.rowLower);
    EXPECT_EQ(edited.rowUpper, fresh.rowUpper);
    // Names are given when a row is added and stay with it, so the survivors are R0 and R2. The
    // fresh model would have R0 and R1, hence the literal list here and for the columns.
    EXPECT_EQ(edited.rowNames, (std::vector<std::string>{"R0", "R2"}));
    EXPECT_EQ(edited.columnUpper, fresh.columnUpper);
    EXPECT_EQ(edited.objective, fresh.objective);
    EXPECT_EQ(edited.columnFlags, fresh.columnFlags);
    EXPECT_EQ(edited.columnNames, (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(edited.columnStarts, fresh.columnStarts);
    EXPECT_EQ(edited.rowIndices, fresh.rowIndices);
    EXPECT_EQ(edited.values, fresh.values);
    EXPECT_EQ(edited.Element(1, 1), 9.0);
    // A position without a stored entry reads as 0.
    EXPECT_EQ(edited.Element(0, 0), 0.0);
}

TEST(ProgramRetrievals, FullDeliveryAndShortFaults) {
    Program program(TinyModel());
    int32_t scratch = -9;
    double lower[2], level[2], upper[2], objective[2];
    int32_t lengths[2], flags[2];
    // The first argument 0 asks for full delivery; the result is the number of columns delivered.
    // A null pointer leaves out that array.
    EXPECT_EQ(program.GetColumns(0, 2, &scratch, lower, level, upper, objective, nullptr,
                                 lengths, nullptr, flags),
              2);
    EXPECT_EQ(scratch, -9) << "the index list is a single scratch integer in full mode";
    EXPECT_EQ(upper[1], 5.0);
    EXPECT_EQ(objective[1], -2.0);
    EXPECT_EQ(lengths[0], 2);
    EXPECT_EQ(lengths[1], 1);
    EXPECT_EQ(flags[0], kelvo::kColumnBasic);
    EXPECT_EQ(flags[1], kelvo::kColumnInteger);

    int32_t rows[3], columns[3];
    double values[3];
    // Non-zeros come out column by column, so the column list reads 0, 0, 1 beside the rows 0, 1,
    // 1.
    EXPECT_EQ(program.GetNonzeros(0, 3, rows, columns, values, nullptr), 3);
    EXPECT_EQ(std::vector<int32_t>(columns, columns + 3), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(std::vector<int32_t>(rows, rows + 3), (std::vector<int32_t>{0, 1, 1}));
    EXPECT_EQ(values[2], 7.0);

    // Each flag makes its retrieval report one entry less than was asked for: 2 becomes 1 for
    // columns and rows, 3 becomes 2 for non-zeros.
    program.shortColumns = program.shortRows = program.shortNonzeros = true;
    EXPECT_EQ(program.GetColumns(0, 2, &scratch, lower, nullptr, upper, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(program.GetRows(0, 2, &scratch, lower, nullptr, upper, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(program.GetNonzeros(0, 3, rows, columns, values, nullptr), 2);
}

TEST(ProgramRetrievals, ChangedOnlyDeliversTheListedEntries) {
    // With a first argument of 1 the entries come from the change lists. The row list is given as
    // 1, 0 to show that delivery follows the list and not the index. The changed non-zero sits at
    // row 0, column 1, where the model has no entry, so -4.5 can come only from the list.
    Program program(TinyModel());
    program.changedColumnIndices = {1};
    program.changedRowIndices = {1, 0};
    program.changedNonzeroRows = {0};
    program.changedNonzeroColumns = {1};
    program.changedNonzeroValues = {-4.5};
    // In this mode the index array needs a place for each entry, unlike the single integer of a
    // full delivery.
    int32_t indices[2] = {-9, -9}, flags[2];
    double lower[2], upper[2];
    EXPECT_EQ(program.GetColumns(1, 1, indices, lower, nullptr, upper, nullptr, nullptr, nullptr,
                                 nullptr, flags),
              1);
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(lower[0], -1.0);
    EXPECT_EQ(flags[0], kelvo::kColumnInteger);
    EXPECT_EQ(program.GetRows(1, 2, indices, lower, nullptr, upper, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(upper[0], 4.0);
    EXPECT_EQ(indices[1], 0);
    int32_t row = -9, column = -9;
    double value = 0.0;
    EXPECT_EQ(program.GetNonzeros(1, 1, &row, &column, &value, nullptr), 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(value, -4.5);
}

TEST(ProgramLedger, AllocationFaultsAndFrees) {
    Program program;
    // Allocations are numbered from 0, so this hits the second one.
    program.failAllocation = 1;
    void* first = program.Allocate(16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(program.Allocate(16), nullptr) << "allocation number 1 fails";
    void* third = program.Allocate(0);
    EXPECT_NE(third, nullptr) << "an empty block is still a block";
    // A one-shot fault: the failing call clears the flag itself.
    program.failNextAllocation = true;
    EXPECT_EQ(program.Allocate(8), nullptr);
    EXPECT_FALSE(program.failNextAllocation);
    EXPECT_EQ(program.Allocate(-1), nullptr);
    // Failed requests count too, and their sizes are recorded, the negative one included. Of the
    // five only `first` and `third` gave a block.
    EXPECT_EQ(program.allocations, 5);
    EXPECT_EQ(program.allocationSizes, (std::vector<int32_t>{16, 16, 0, 8, -1}));
    EXPECT_EQ(program.liveBlocks.size(), 2u);

    int local = 0;
    // An address that the ledger never handed out is counted as a bad free.
    program.Free(&local);
    EXPECT_EQ(program.badFrees, 1);
    program.Free(first);
    // The second free of the same block finds it gone from the ledger: it raises badFrees to 2 and
    // leaves frees at 1.
    program.Free(first);
    EXPECT_EQ(program.frees, 1);
    EXPECT_EQ(program.badFrees, 2);
    EXPECT_EQ(program.liveBlocks.size(), 1u);  // the destructor frees the rest
}

TEST(ProgramOptionChanges, AllPairsGoOutOnceEvenBeyondTheStatedBuffers) {
    Program program;
    // Keys repeat after 48, so the last twelve pairs use keys 0 to 11 again. A count of 60 shows
    // that pairs with the same key are not merged.
    for (int32_t k = 0; k < 60; ++k) program.integerChanges.emplace_back(k % 48, k);
    program.realChanges = {{-4, 1.5}};
    std::vector<int32_t> indices(64), values(64), realIndices(16);
    std::vector<double> realValues(16);
    int32_t count = 0, realCount = 0;
    program.GetOptionChanges(&count, indices.data(), values.data(), &realCount,
                             realIndices.data(), realValues.data());
    EXPECT_EQ(count, 60);
    EXPECT_EQ(values[59], 59);
    EXPECT_EQ(realCount, 1);
    EXPECT_EQ(realValues[0], 1.5);
    // The first call emptied both lists, so this one reports zero pairs but is still counted as a
    // call.
    program.GetOptionChanges(&count, indices.data(), values.data(), &realCount,
                             realIndices.data(), realValues.data());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(realCount, 0);
    EXPECT_EQ(program.optionChangeCalls, 2);
}

TEST(ChangesQueues, BatchesDrainFromTheFront) {
    Program program(TinyModel());
    standin::Changes& changes = program.changes;
    // A record holds the index, then lower, then upper bound, whereas GetChangedColumns takes the
    // upper array before the lower one. The 150 records come out as 100, then 50, then 0.
    for (int32_t k = 0; k < 150; ++k)
        changes.changedColumns.push_back({k, -1.0, double(k), 0x8000});
    for (int32_t k = 0; k < 3; ++k) changes.objectiveChanges.emplace_back(k, 10.0 + k);
    changes.changedElements.push_back({1, 0, 2.5});

    int32_t indices[100], flags[100], rows[100];
    double upper[100], lower[100];
    EXPECT_EQ(changes.GetChangedColumns(100, indices, upper, lower, flags), 100);
    EXPECT_EQ(changes.GetChangedColumns(100, indices, upper, lower, flags), 50);
    // The arrays are filled from the start in each batch, so the second begins with record 100.
    EXPECT_EQ(indices[0], 100);
    EXPECT_EQ(upper[0], 100.0);
    EXPECT_EQ(lower[0], -1.0);
    EXPECT_EQ(changes.GetChangedColumns(100, indices, upper, lower, flags), 0);

    // max -100 hands out objective coefficients, max 100 matrix elements.
    EXPECT_EQ(changes.GetChangedElements(-100, nullptr, indices, upper), 3);
    EXPECT_EQ(indices[2], 2);
    EXPECT_EQ(upper[2], 12.0);
    // The two kinds wait in separate queues: draining the objective changes has left this element
    // in place.
    EXPECT_EQ(changes.GetChangedElements(100, rows, indices, upper), 1);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(upper[0], 2.5);

    int32_t info[2] = {-1, -1};
    // These queries answer from the program's model and not from the drained queues: column 1 of
    // TinyModel is integer with bounds -1 and 5.
    changes.GetColumnInfo(1, info);
    EXPECT_EQ(info[0], kelvo::kColumnInteger);
    double low = 0.0, up = 0.0;
    changes.GetColumnBounds(1, &low, &up);
    EXPECT_EQ(low, -1.0);
    EXPECT_EQ(up, 5.0);
    EXPECT_EQ(changes.columnInfoCalls, (std::vector<int32_t>{1}));
}

TEST(LinkLibraryLoader, OpensTheLibraryAndFailsClearly) {
    standin::LinkLibrary library;
    standin::Host host;
    kelvo::ISolverInfo* info = library.GetSolverInfo(&host);
    ASSERT_NE(info, nullptr);
    std::string message;
    EXPECT_TRUE(standin::Handshake(info, &message)) << message;
    // The object's code lives in the loaded library, so it is released while `library` is still in
    // scope.
    info->Release();

    try {
        standin::LinkLibrary missing("/nonexistent/libkelvocbc.so");
        FAIL() << "a missing library must throw";
    } catch (const std::runtime_error& error) {
        // The message has to name the path, so that a user can tell which library was not found.
        EXPECT_NE(std::string(error.what()).find("/nonexistent/libkelvocbc.so"),
                  std::string::npos);
    }
}

}  // namespace
