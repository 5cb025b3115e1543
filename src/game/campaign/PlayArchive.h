#pragma once

class CBinaryStream;
class CPlayData;

// The two blocks of a stored play, each transferred in the stream's
// direction. The summary describes a slot (version 102; 100 lacks the random start value
// and the mode rate, 101 the mode rate); the state block holds the records
// (version 103; before 103 a city has no battle field).
//
// Reading the state block needs linked definitions: afterwards every stored
// id must be defined and every owner set in step with its members, or the
// load is refused with CException_IO. Units the definitions gained since
// the play was stored get their start state, scaled to the factors in force.
void SerializeSummary(CBinaryStream& stream, CPlayData& play);
void SerializeState(CBinaryStream& stream, CPlayData& play);

// The checks a read state block must pass; throws CException_IO.
void CheckPlayState(CBinaryStream& stream, CPlayData& play);
