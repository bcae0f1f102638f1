// The host's in-memory model and its readers for MPS and LP files.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include <CoinError.hpp>
#include <CoinLpIO.hpp>
#include <CoinMessageHandler.hpp>
#include <CoinMpsIO.hpp>
#include <CoinPackedMatrix.hpp>

#include "StandInHost.h"

namespace standin {

namespace {

// Holds a linear model as parallel row and column arrays plus a matrix stored by column: the
// entries of column j lie at positions columnStarts[j] up to, not including, columnStarts[j + 1]
// of rowIndices and values. FromFile picks a reader by extension, and both readers pass through
// FromReader, which fills the model with AddRow and then AddColumn. Deletions and SetElement shift
// what follows, so indices and positions taken earlier may no longer fit. Record and
// SolveParameters copy the settings into the link's records.
constexpr double kHostInfinite = 1e30;

// A bound the reader calls infinite becomes the host's infinity.
double HostBound(double value, double readerInfinity) {
    // Inclusive, so a bound equal to the reader's infinity already counts as infinite; finite
    // bounds pass unchanged.
    if (value >= readerInfinity) return kHostInfinite;
    if (value <= -readerInfinity) return -kHostInfinite;
    return value;
}

// Tries to open the file, so that FromMps and FromLp can report a path that does not open before a
// reader is involved.
bool Readable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Copies what both readers offer through the same accessors.
template <class Reader>
HostModel FromReader(const Reader& reader, bool negateObjective) {
    HostModel model;
    const double infinity = reader.getInfinity();
    const int m = reader.getNumRows();
    const int n = reader.getNumCols();
    const double* rowLower = reader.getRowLower();
    const double* rowUpper = reader.getRowUpper();
    // Rows come first because the column entries refer to them by index. A null name turns into an
    // empty one, for which AddRow makes up a name.
    for (int i = 0; i < m; ++i)
        model.AddRow(HostBound(rowLower[i], infinity), HostBound(rowUpper[i], infinity),
                     reader.rowName(i) ? reader.rowName(i) : "");

    const CoinPackedMatrix* byColumn = reader.getMatrixByCol();
    const CoinBigIndex* starts = byColumn->getVectorStarts();
    const int* lengths = byColumn->getVectorLengths();
    const int* indices = byColumn->getIndices();
    const double* elements = byColumn->getElements();
    const double* columnLower = reader.getColLower();
    const double* columnUpper = reader.getColUpper();
    const double* cost = reader.getObjCoefficients();
    std::vector<std::pair<int32_t, double>> entries;
    for (int j = 0; j < n; ++j) {
        entries.clear();
        // A column the matrix does not reach gets no entries; without this test starts and lengths
        // would be read past their end.
        const bool inMatrix = j < byColumn->getNumCols();
        // The end comes from lengths, not from the next start, since a packed matrix may leave
        // gaps between columns.
        for (CoinBigIndex k = inMatrix ? starts[j] : 0;
             inMatrix && k < starts[j] + lengths[j]; ++k)
            entries.emplace_back(indices[k], elements[k]);
        double c = cost[j];
        // Zero is left out so that it does not become -0.0.
        if (negateObjective && c != 0.0) c = -c;
        model.AddColumn(HostBound(columnLower[j], infinity), HostBound(columnUpper[j], infinity),
                        c, entries, reader.isInteger(j),
                        reader.columnName(j) ? reader.columnName(j) : "");
    }
    return model;
}

// Which of count entries the indices name.
std::vector<bool> Marked(const std::vector<int32_t>& indices, int32_t count) {
    // Out-of-range indices are skipped and duplicates mark the same entry again: {1, 1, 9} with a
    // count of 3 marks entry 1 alone.
    std::vector<bool> marked(static_cast<size_t>(count), false);
    for (const int32_t index : indices)
        if (index >= 0 && index < count) marked[static_cast<size_t>(index)] = true;
    return marked;
}

// Keeps the entries of a vector whose index is not marked.
template <class T>
void KeepUnmarked(std::vector<T>& entries, const std::vector<bool>& marked) {
    // Compacts in place and keeps the order. The write position never passes the read position, so
    // no entry is overwritten before it is read.
    size_t kept = 0;
    for (size_t k = 0; k < entries.size(); ++k)
        if (!marked[k]) entries[kept++] = entries[k];
    entries.resize(kept);
}

}  // namespace

bool HostModel::HasIntegers() const {
    // Only the column flags count here; relaxed does not change the answer and travels as a field
    // of its own in Record.
    return std::any_of(columnFlags.begin(), columnFlags.end(),
                       [](int32_t flags) { return (flags & kelvo::kColumnInteger) != 0; });
}

int32_t HostModel::AddRow(double lower, double upper, std::string name) {
    const int32_t index = NumRows();
    if (name.empty()) name = "R" + std::to_string(index);
    rowNames.push_back(std::move(name));
    rowLower.push_back(lower);
    rowLevel.push_back(0.0);
    rowUpper.push_back(upper);
    rowFlags.push_back(0);
    return index;
}

int32_t HostModel::AddColumn(double lower, double upper, double cost,
                             const std::vector<std::pair<int32_t, double>>& entries,
                             bool integer, std::string name) {
    const int32_t index = NumColumns();
    if (name.empty()) name = "C" + std::to_string(index);
    columnNames.push_back(std::move(name));
    columnLower.push_back(lower);
    columnLevel.push_back(0.0);
    columnUpper.push_back(upper);
    objective.push_back(cost);
    priority.push_back(0.0);
    columnFlags.push_back(integer ? kelvo::kColumnInteger : 0);
    // Entries are stored as given. Their rows should exist and be distinct, because Element and
    // SetElement stop at the first match within a column.
    for (const auto& entry : entries) {
        rowIndices.push_back(entry.first);
        values.push_back(entry.second);
    }
    // The end of this column is also the start of the next: two columns of two entries each give
    // starts 0, 2, 4.
    columnStarts.push_back(static_cast<int32_t>(values.size()));
    return index;
}

void HostModel::DeleteRows(const std::vector<int32_t>& rows) {
    const std::vector<bool> gone = Marked(rows, NumRows());
    std::vector<int32_t> rowMap(gone.size(), -1);
    // Maps old row indices to new ones, with -1 for a deleted row: deleting row 1 of 4 gives 0,
    // -1, 1, 2.
    for (size_t i = 0, next = 0; i < gone.size(); ++i)
        if (!gone[i]) rowMap[i] = static_cast<int32_t>(next++);
    // No column is marked, so this only drops and renumbers entries; a column that loses its last
    // entry stays in the model, empty.
    KeepEntries(std::vector<bool>(static_cast<size_t>(NumColumns()), false), rowMap);
    KeepUnmarked(rowNames, gone);
    KeepUnmarked(rowLower, gone);
    KeepUnmarked(rowLevel, gone);
    KeepUnmarked(rowUpper, gone);
    KeepUnmarked(rowFlags, gone);
}

void HostModel::DeleteColumns(const std::vector<int32_t>& columns) {
    const std::vector<bool> gone = Marked(columns, NumColumns());
    // Rows stay as they are, so the map sends each index to itself.
    std::vector<int32_t> rowMap(static_cast<size_t>(NumRows()));
    for (size_t i = 0; i < rowMap.size(); ++i) rowMap[i] = static_cast<int32_t>(i);
    KeepEntries(gone, rowMap);
    KeepUnmarked(columnNames, gone);
    KeepUnmarked(columnLower, gone);
    KeepUnmarked(columnLevel, gone);
    KeepUnmarked(columnUpper, gone);
    KeepUnmarked(objective, gone);
    KeepUnmarked(priority, gone);
    KeepUnmarked(columnFlags, gone);
}

// Rebuilds the matrix without the marked columns and without rows mapped to -1. The results go to
// new arrays, as the loop still reads the old ones. With starts 0, 2, 4 and rows 0, 1, 0, 1,
// deleting row 0 leaves starts 0, 1, 2 and rows 0, 0.
void HostModel::KeepEntries(const std::vector<bool>& goneColumns,
                            const std::vector<int32_t>& rowMap) {
    std::vector<int32_t> starts{0}, indices;
    std::vector<double> kept;
    for (size_t j = 0; j < goneColumns.size(); ++j) {
        if (goneColumns[j]) continue;
        for (int32_t k = columnStarts[j]; k < columnStarts[j + 1]; ++k) {
            const int32_t row = rowMap[static_cast<size_t>(rowIndices[static_cast<size_t>(k)])];
            if (row < 0) continue;
            indices.push_back(row);
            kept.push_back(values[static_cast<size_t>(k)]);
        }
        // Written for a kept column even when it has no entries left, so that starts stays one
        // longer than the number of columns.
        starts.push_back(static_cast<int32_t>(kept.size()));
    }
    columnStarts = std::move(starts);
    rowIndices = std::move(indices);
    values = std::move(kept);
}

// Sets, removes or inserts one coefficient, so that an explicit zero is not stored by this call.
// The row and column must exist.
void HostModel::SetElement(int32_t row, int32_t column, double value) {
    const size_t j = static_cast<size_t>(column);
    const auto begin = rowIndices.begin() + columnStarts[j];
    const auto end = rowIndices.begin() + columnStarts[j + 1];
    const auto found = std::find(begin, end, row);
    // Taken as a number before any change, because erase and insert invalidate the iterators; the
    // same offset serves both arrays.
    const std::ptrdiff_t at = found - rowIndices.begin();
    if (found != end) {
        if (value != 0.0) {
            values[static_cast<size_t>(at)] = value;
            return;
        }
        rowIndices.erase(found);
        values.erase(values.begin() + at);
        // Column j keeps its start; only the starts after it move down by one.
        for (size_t c = j + 1; c < columnStarts.size(); ++c) --columnStarts[c];
        return;
    }
    if (value == 0.0) return;
    // The row was not found, so found equals end, and both inserts land just behind the column's
    // last entry.
    rowIndices.insert(end, row);
    values.insert(values.begin() + at, value);
    for (size_t c = j + 1; c < columnStarts.size(); ++c) ++columnStarts[c];
}

// An entry that is not stored reads as 0.
double HostModel::Element(int32_t row, int32_t column) const {
    const size_t j = static_cast<size_t>(column);
    for (int32_t k = columnStarts[j]; k < columnStarts[j + 1]; ++k)
        if (rowIndices[static_cast<size_t>(k)] == row) return values[static_cast<size_t>(k)];
    return 0.0;
}

kelvo::ModelRecord HostModel::Record() const {
    // Value-initialised, so a field not assigned below goes out as zero.
    kelvo::ModelRecord record{};
    record.numRows = NumRows();
    record.numColumns = NumColumns();
    record.numNonzeros = NumNonzeros();
    record.hasIntegers = HasIntegers() ? 1 : 0;
    record.objectiveSense = objectiveSense;
    record.basisGiven = basisGiven ? 1 : 0;
    record.relaxed = relaxed ? 1 : 0;
    record.numSos1 = numSos1;
    record.numSos2 = numSos2;
    record.objectiveIndicator = objectiveIndicator;
    return record;
}

kelvo::SolveRecord HostModel::SolveParameters() const {
    kelvo::SolveRecord record{};
    record.zeroMarginalValue = zeroMarginalValue;
    record.objectiveConstant = objectiveConstant;
    return record;
}

HostModel HostModel::FromFile(const std::string& path) {
    std::string lower(path);
    // The character goes through unsigned char because tolower is undefined for negative values
    // other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The size test keeps size() - 3 from wrapping on a short path. Names ending in .lp in either
    // case go to the LP reader, all others to the MPS reader.
    const bool lp = lower.size() >= 3 && lower.compare(lower.size() - 3, 3, ".lp") == 0;
    return lp ? FromLp(path) : FromMps(path);
}

HostModel HostModel::FromMps(const std::string& path) {
    if (!Readable(path)) throw std::runtime_error("cannot open model file " + path);
    CoinMpsIO reader;
    reader.messageHandler()->setLogLevel(0);
    int errors;
    try {
        // Failure can show as a thrown CoinError or as a non-zero count; both leave here as a
        // runtime_error that names the path.
        errors = reader.readMps(path.c_str(), "");
    } catch (const CoinError& error) {
        throw std::runtime_error("cannot read MPS file " + path + ": " + error.message());
    }
    if (errors != 0)
        throw std::runtime_error("cannot read MPS file " + path + " (" +
                                 std::to_string(errors) + " errors)");
    HostModel model = FromReader(reader, false);
    // The objective row's right-hand side r stands for the constant -r.
    model.objectiveConstant = reader.objectiveOffset() == 0.0 ? 0.0 : -reader.objectiveOffset();
    // A model read from MPS is set to minimise.
    model.objectiveSense = -1;
    return model;
}

HostModel HostModel::FromLp(const std::string& path) {
    if (!Readable(path)) throw std::runtime_error("cannot open model file " + path);
    CoinLpIO reader;
    reader.messageHandler()->setLogLevel(0);
    try {
        reader.readLp(path.c_str());
    } catch (const CoinError& error) {
        throw std::runtime_error("cannot read LP file " + path + ": " + error.message());
    }
    // The reader turns a maximisation into a minimisation by negating the
    // coefficients; it keeps the constant as written. Undo the negation.
    const bool maximise = reader.wasMaximization();
    // For max 3x the reader holds -3; the negation stores 3 again, and sense 1 below marks the
    // maximisation.
    HostModel model = FromReader(reader, maximise);
    model.objectiveConstant = reader.objectiveOffset();
    model.objectiveSense = maximise ? 1 : -1;
    return model;
}

}  // namespace standin
