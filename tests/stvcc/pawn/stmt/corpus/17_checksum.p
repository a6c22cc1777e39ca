// Checksums of a packet: sum, xor and a CRC-8.
native Report(channel, value);

crc8(const data[], length)
{
    new crc = 0;
    for (new i = 0; i < length; i++)
    {
        crc ^= data[i];
        for (new bit = 0; bit < 8; bit++)
        {
            if (crc & 0x80)
                crc = ((crc << 1) ^ 0x07) & 0xFF;
            else
                crc = (crc << 1) & 0xFF;
        }
    }
    return crc;
}

main()
{
    new packet[] = [0x31, 0x32, 0x33, 0x34];
    new sum = 0, parity = 0;
    for (new i = 0; i < sizeof packet; i++)
    {
        sum += packet[i];
        parity ^= packet[i];
    }
    Report(1, sum & 0xFF);
    Report(2, parity);
    Report(3, crc8(packet, sizeof packet));
}
