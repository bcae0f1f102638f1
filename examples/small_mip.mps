* Capacitated facility location: three facilities, four customers.
* Y1..Y3 open a facility (binary), M3 buys capacity modules of 20 units
* for facility 3 (integer 0..3), Xij ships from facility i to customer j.
* Rows: demand (E), capacity (L), modules only at an open facility (L),
* at least two open facilities (G), facility 2 ships 10..35 units (ranged).
* The objective carries a fixed overhead of 100 (RHS of COST is -100).
* Optimum 670 with the overhead (Y2 = Y3 = 1, M3 = 2); LP relaxation 612.1875.
NAME          SMALLMIP
ROWS
 N  COST
 E  D1
 E  D2
 E  D3
 E  D4
 L  CAP1
 L  CAP2
 L  CAP3
 L  MOD3
 G  OPEN
 L  BAL2
COLUMNS
    MARKER                 'MARKER'                 'INTORG'
    Y1        COST               120
    Y1        CAP1               -50
    Y1        OPEN                 1
    Y2        COST                90
    Y2        CAP2               -40
    Y2        OPEN                 1
    Y3        COST                70
    Y3        CAP3               -30
    Y3        MOD3                -3
    Y3        OPEN                 1
    M3        COST                25
    M3        CAP3               -20
    M3        MOD3                 1
    MARKER                 'MARKER'                 'INTEND'
    X11       COST                 4
    X11       D1                   1
    X11       CAP1                 1
    X12       COST                 6
    X12       D2                   1
    X12       CAP1                 1
    X13       COST                 9
    X13       D3                   1
    X13       CAP1                 1
    X14       COST                 5
    X14       D4                   1
    X14       CAP1                 1
    X21       COST                 7
    X21       D1                   1
    X21       CAP2                 1
    X21       BAL2                 1
    X22       COST                 3
    X22       D2                   1
    X22       CAP2                 1
    X22       BAL2                 1
    X23       COST                 4
    X23       D3                   1
    X23       CAP2                 1
    X23       BAL2                 1
    X24       COST                 8
    X24       D4                   1
    X24       CAP2                 1
    X24       BAL2                 1
    X31       COST                 6
    X31       D1                   1
    X31       CAP3                 1
    X32       COST                 8
    X32       D2                   1
    X32       CAP3                 1
    X33       COST                 3
    X33       D3                   1
    X33       CAP3                 1
    X34       COST                 4
    X34       D4                   1
    X34       CAP3                 1
RHS
    RHS       COST              -100
    RHS       D1                  20
    RHS       D2                  25
    RHS       D3                  15
    RHS       D4                  30
    RHS       OPEN                 2
    RHS       BAL2                35
RANGES
    RNG       BAL2                25
BOUNDS
 UP BND       Y1                   1
 UP BND       Y2                   1
 UP BND       Y3                   1
 UP BND       M3                   3
ENDATA
