#pragma once

class CBinaryStream;

// Base of every class with a binary form: one symmetric operation transfers
// the fields in a fixed order, reading or writing as the stream says.
class CSerializable {
public:
    virtual ~CSerializable() = default;
    virtual void Serialize(CBinaryStream& stream) = 0;
};
