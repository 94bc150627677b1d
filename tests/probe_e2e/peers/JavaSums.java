// Java's sums of each array. Arrays come one after another on standard
// input, each a count (int64) then that many binary64 values, little-endian;
// one line each: DoubleStream.sum(), Collectors.summingDouble, and the
// parallel stream's sum in the common pool.
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.Arrays;
import java.util.stream.Collectors;
import java.util.stream.DoubleStream;

public class JavaSums {
    public static void main(String[] args) throws Exception {
        ByteBuffer in = ByteBuffer.wrap(System.in.readAllBytes()).order(ByteOrder.LITTLE_ENDIAN);
        StringBuilder out = new StringBuilder();
        while (in.remaining() >= 8) {
            double[] x = new double[(int) in.getLong()];
            for (int i = 0; i < x.length; i++) x[i] = in.getDouble();
            out.append(Double.toHexString(DoubleStream.of(x).sum())).append(' ')
               .append(Double.toHexString(
                   Arrays.stream(x).boxed().collect(Collectors.summingDouble(d -> d))))
               .append(' ')
               .append(Double.toHexString(DoubleStream.of(x).parallel().sum()))
               .append('\n');
        }
        System.out.print(out);
    }
}
