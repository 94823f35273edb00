// The TESSA decision: is the server a TESSA-type server? Asked of its agent's private type
// value, with its system description as the fallback.
#pragma once

#include "plugins/common/probe_frame.h"

// The settings the plug-in's export uses: 10 seconds per send, 3 repeats.
constexpr ProbeSettings kTessaSettings{10, 3};

// The whole probe of one server with the given HostMgt settings (the export passes
// kTessaSettings): the answer and how it was reached.
ProbeOutcome TessaProbe(const ProbeRequest& request, const ProbeSettings& settings);

// The questions against a configured HostMgt: GET the private type value; "4" exactly is
// yes, any other non-empty text no (also "4" followed by a NUL byte and more); when it is
// empty (no value of that name: see SnmpSingleGet::GetResult) or the GET failed, GET the
// system description: containing "Stratobox" is yes, any other non-empty text no, failed
// or empty is an error. Each single-GET object is deleted before the next step.
ProbeOutcome AskTessa(HostMgt& host);
