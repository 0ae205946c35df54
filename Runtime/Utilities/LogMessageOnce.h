#pragma once
// Logs a message only the first time a (text, mode, instance id) triple is seen. The set of seen
// triples exists between the runtime initialisation and cleanup passes; outside them every message is
// logged. Main thread only.

void LogMessageOnce(const char* text, int mode, int instanceID = 0);
// Forgets every triple seen so far, so each message may be logged once more.
void ClearLogMessageOnce();
