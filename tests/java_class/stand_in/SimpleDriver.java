// SimpleDriver.java - uses Simple as the plug-in does: console lines through doit (an
// empty one too, as at start-up), then the count, fact, an unbound native and close.
public class SimpleDriver {
    public static void main(String[] args) {
        Simple peer = new Simple();
        peer.doit("Downloading file #1 of 3: README.TXT...");
        peer.doit("");
        peer.doit("line with  spaces and a tab\tend");
        System.out.println("count after 3 lines: " + peer.count);
        StringBuilder facts = new StringBuilder("fact:");
        for (int n : new int[] {-1, 0, 1, 2, 3, 5, 10, 13})
            facts.append(' ').append(Simple.fact(n));
        System.out.println(facts);
        try {
            peer.saveString("http://127.0.0.1/a.txt", 1);
            System.out.println("saveString unbound: returned");
        } catch (UnsatisfiedLinkError e) {
            System.out.println("saveString unbound: " + e.getClass().getName());
        }
        peer.close();
        System.out.println("close: done");
    }
}
