#pragma once
// RateTableHold: an engine's hold on the process-wide tables built per sample rate (the
// wavetable sets, the filter calibration tables) at every rate its audio thread may reach from
// its host rate. Holding a new rate first frees the spare tables of other rates, builds what is
// missing, then lets go of the old rate's and frees the tables no engine holds any more but the
// last let go of; so does the destructor. A process that meets many host rates keeps only the
// tables of the rates its engines run at and those of the last engine it let go of, and never
// builds a rate's tables beside spares of another.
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
    // Frees the spare tables no engine holds, but those of hostRate (hold does it too; an
    // engine calls it before its modules build what they need at a new rate).
    static void freeSparesBesides(double hostRate);

private:
    void letGo();

    double rate_ = 0.0;  // the host rate held, 0 for none
};

}  // namespace ov
