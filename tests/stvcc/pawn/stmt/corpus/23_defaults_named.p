// Message formatting with default and named arguments.
native Send(channel, value, priority);

send(value, channel = 1, priority = 0)
{
    Send(channel, value, priority);
}

main()
{
    send(10);
    send(20, 2);
    send(30, .priority = 5);
    send(40, _, 3);
}
