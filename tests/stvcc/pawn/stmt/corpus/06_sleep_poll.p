// Polls an input and sleeps between polls.
native ReadInput(pin);
native SetOutput(pin, level);

main()
{
    new last = 0;
    for (;;)
    {
        new now = ReadInput(2);
        if (now != last)
        {
            SetOutput(4, now);
            last = now;
        }
        sleep 100;
    }
}
