#pragma once
// Transfer steps that the settings classes share.

// A bool field followed by padding to 4 bytes, as the settings store every flag.
template <class TransferFunction> void TransferFlag(TransferFunction& transfer, bool& value, const char* name)
{
    transfer.Transfer(value, name);
    transfer.Align();
}
