// Modem link handling in a named automaton beside the main one.
native Dial(number);
native HangUp();
native Log(code);

forward OnConnected();
forward OnDropped();
forward OnTick();
forward OnSecond();

new retries;

main()
{
    retries = 0;
    state link:idle;
    state running;
}

public OnTick() <link:idle>
{
    Dial(1);
    state link:dialing;
}

public OnTick() <link:dialing, link:online>
{
    Log(retries);
}

public OnConnected() <link:dialing>
{
    state link:online;
}

public OnConnected() <link:idle, link:online>
{
    HangUp();
}

public OnDropped()
{
    retries++;
    state (retries < 3) link:idle;
}

public OnSecond() <running>
{
    Log(0);
}
