#pragma once

namespace cindral
{
class InsertSlot;

/** Sets a delay plug-in's parameter to a tempo value: a time in milliseconds
    when `ms` is set, otherwise a tempo in BPM. The parameter lands where its
    own display text shows that number, so it works whatever range the plug-in
    gives it. A sandboxed plug-in is asked through its worker (waiting at most
    the request time-out) and skipped when the worker is gone; failures are
    silent, as a tap must never interrupt the show. Message thread. */
void sendTempoToPlugin (InsertSlot& slot, int param, double value, bool ms);
} // namespace cindral
