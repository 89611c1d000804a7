// The record step's own time, in the process: one order recorded into a
// scratch directory through the door's real file service, with sealing off
// and with sealing on, the rest of the door on fakes.
#pragma once

namespace bench {

struct RecordStepFigures {
  double clear_ms = 0;   // median: ledger append and notification replace
  double sealed_ms = 0;  // median: the same with the order sealed first
};

/// Runs `runs` orders each way, alternating, in a fresh scratch directory.
RecordStepFigures MeasureRecordStep(int runs);

}  // namespace bench
