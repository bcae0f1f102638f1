// Which MPS texts CoinMpsIO 2.11.4 reads without writing past its buffers,
// reading through a null pointer or stopping the process.
#pragma once

namespace kelvo {

// The lines of a text as CoinFileInput::gets hands them out.
class LineSource {
public:
    // Reads at most size - 1 bytes, up to and with a newline, into buffer and
    // ends them with a null byte, writing nothing else; answers their number,
    // or -1 at the end of the text.
    virtual int Gets(char* buffer, int size) = 0;

protected:
    ~LineSource() = default;
};

// Takes from lines exactly the lines that OsiClpSolverInterface::readMps has
// CoinMpsIO read, in the same buffer sizes; false as soon as the reader would
// write past a buffer, read through a null pointer or stop the process on
// them. Where the reader would report an error, the text may be refused a
// little earlier than the reader would go wrong: it fails the read anyway.
bool MpsReadIsSafe(LineSource& lines);

}  // namespace kelvo
