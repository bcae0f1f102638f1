// The handlers that report from inside a run: MyEventHandler on the Clp
// simplex of a continuous solve, MyEventHandler3 on the CBC model of an
// integer solve.
#pragma once

#include <cstdint>

#include "CoinPragma.hpp"
#include "CbcEventHandler.hpp"
#include "ClpEventHandler.hpp"

namespace kelvo {

class CbcMathProgramInstance;

// Due point of the next progress report after one at `iterations`: one
// interval on when the count hit the due point, else the smallest multiple
// of the interval not below the count.
int32_t NextReportAfter(int32_t nextReport, int32_t iterations, int32_t interval);

class MyEventHandler : public ClpEventHandler {
public:
    MyEventHandler();
    explicit MyEventHandler(CbcMathProgramInstance* instance);
    MyEventHandler(const MyEventHandler& other);
    MyEventHandler& operator=(const MyEventHandler& other);
    ~MyEventHandler() override;

    int event(Event whichEvent) override;
    ClpEventHandler* clone() const override;

    CbcMathProgramInstance* getInstance() const { return instance; }

private:
    CbcMathProgramInstance* instance;
};

class MyEventHandler3 : public CbcEventHandler {
public:
    MyEventHandler3();
    MyEventHandler3(CbcModel* model, CbcMathProgramInstance* instance);
    MyEventHandler3(const MyEventHandler3& other);
    MyEventHandler3& operator=(const MyEventHandler3& other);
    ~MyEventHandler3() override;

    using CbcEventHandler::event;
    CbcAction event(CbcEvent whichEvent) override;
    CbcEventHandler* clone() const override;

    CbcMathProgramInstance* getInstance() const { return instance; }

private:
    CbcMathProgramInstance* instance;
};

}  // namespace kelvo
