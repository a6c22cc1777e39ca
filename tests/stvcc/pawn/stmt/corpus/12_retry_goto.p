// Connects with retries; the retry path uses a label.
native Connect(server);
native Log(code);

connect(server, attempts)
{
    new tries = 0;
retry:
    tries++;
    if (Connect(server) == 0)
        return tries;
    if (tries < attempts)
        goto retry;
    Log(tries);
    return -1;
}

main()
{
    connect(1, 5);
}
