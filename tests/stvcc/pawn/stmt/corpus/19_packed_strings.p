// Builds a packed status text for the server.
native SendText(const text{});

append(dest{}, const source{}, maxlength)
{
    new length = 0;
    while (dest{length} != EOS)
        length++;
    new i = 0;
    while (source{i} != EOS && length < maxlength - 1)
    {
        dest{length} = source{i};
        length++;
        i++;
    }
    dest{length} = EOS;
}

main()
{
    new status{16} = "state:";
    append(status, "ok", 16);
    SendText(status);
}
