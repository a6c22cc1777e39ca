// Copies and measures packed strings with hand-written helpers.
native print(const text{});

strlen_(const text{})
{
    new count = 0;
    while (text{count} != EOS)
        count++;
    return count;
}

strcopy_(dest{}, const source{}, maxlength)
{
    new i = 0;
    for (; i < maxlength - 1 && source{i} != EOS; i++)
        dest{i} = source{i};
    dest{i} = EOS;
    return i;
}

main()
{
    new buffer{16};
    new copied = strcopy_(buffer, "hello, device", 16);
    if (copied == strlen_(buffer))
        print(buffer);
}
