#pragma once
// RateTableHold: an engine's hold on the process-wide tables built per sample rate (the
// wavetable sets, the filter calibration tables) at every rate its audio thread may reach from
// its host rate. Holding a new rate builds what is missing, then lets go of the old rate's and
// frees the tables no engine holds any more; so does the destructor. A process that meets many
// host rates keeps only the tables of the rates its engines run at.
// Message thread only: builds, locks and frees.
namespace ov {

class RateTableHold {
public:
    RateTableHold() = default;
    ~RateTableHold();
    RateTableHold(const RateTableHold&) = delete;
    RateTableHold& operator=(const RateTableHold&) = delete;

    // Holds hostRate's tables (a rate that is not positive and finite holds nothing).
    void hold(double hostRate);

private:
    void letGo();

    double rate_ = 0.0;  // the host rate held, 0 for none
};

}  // namespace ov
