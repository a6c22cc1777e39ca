// Heater duty cycle: states switch on and off with sleeps in between.
native SetOutput(pin, level);
native ReadTemperature();

main()
{
    state heating;
    for (;;)
    {
        step();
        sleep 1000;
    }
}

step() <heating>
{
    SetOutput(7, 1);
    if (ReadTemperature() > 220)
        state cooling;
}

step() <cooling>
{
    SetOutput(7, 0);
    if (ReadTemperature() < 180)
        state heating;
}
