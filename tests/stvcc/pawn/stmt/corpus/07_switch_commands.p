// Dispatches received command codes with a switch and case ranges.
native ReadCommand();
native SendReply(code, value);

new counter;

handle(command)
{
    switch (command)
    {
        case 0:
            counter = 0;
        case 1, 2:
            counter += command;
        case 10 .. 19:
            SendReply(command, counter);
        case 'q':
            return -1;
        default:
            SendReply(255, command);
    }
    return counter;
}

main()
{
    new result = 0;
    do
    {
        result = handle(ReadCommand());
    }
    while (result >= 0);
}
