// Averages a window of sensor samples.
native ReadSensor(channel);
native Report(channel, value);

const WINDOW = 8;

new samples[WINDOW];
new nextSlot;

average(const values[], count)
{
    new sum = 0;
    for (new i = 0; i < count; i++)
        sum += values[i];
    return sum / count;
}

forward OnSample();

public OnSample()
{
    samples[nextSlot] = ReadSensor(1);
    nextSlot = (nextSlot + 1) % WINDOW;
    Report(1, average(samples, WINDOW));
}

main()
{
    nextSlot = 0;
}
